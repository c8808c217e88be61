#include "app/navigation.hpp"

#include "config/config.hpp"
#include "policy/classify_navigation.hpp"
#include "policy/frame_requests.hpp"
#include "policy/link_rules.hpp"
#include "window/main_window_ops.hpp"

namespace zenvaro::app {

namespace {

using policy::NavDecision;
using policy::NavKind;
using shell::main_window_label;

shell::MessageBox provider_notice() {
  const std::string host(config::service_host);
  shell::MessageBox box;
  box.kind = shell::MessageBox::Kind::information;
  box.title = "Zenvaro";
  box.text =
      "Apple and Google pages don't open inside the Zenvaro window. To sign in with them, use "
      "Account \xe2\x86\x92 Sign in with your browser. To connect them to your account, use " +
      host + " in your browser.";
  box.buttons = {"Open " + host + " in browser", "Close"};
  return box;
}

void navigate_to(AppContext& app, const std::string& address) {
  if (const auto parsed = url::parse(address)) window::navigate_window(app.state, *parsed);
}

bool acts_for_page(const shell::Requester& requester) {
  return requester.from_window || policy::request_acts_for_page(requester.document, requester.user_gesture);
}

// The self-check's hidden window only records: it never leaves the window.
bool record_navigation(AppContext& app, const std::string& address, const NavDecision& decision) {
  app.self_check->record_event("navigation", address, &decision);
  switch (decision.kind) {
    case NavKind::allow:
    case NavKind::sign_out:
      return true;
    case NavKind::navigate:
      navigate_to(app, decision.address);
      return false;
    default:
      return false;
  }
}

}  // namespace

bool navigation_proceeds(const std::string& address, const shell::Requester& requester) {
  const NavKind kind = policy::classify_navigation(address).kind;
  return kind == NavKind::allow || (kind == NavKind::sign_out && acts_for_page(requester));
}

bool navigation_hands_out(const std::string& address) {
  if (address.starts_with("https:") || address.starts_with("http:")) return false;
  const NavKind kind = policy::classify_navigation(address).kind;
  return kind == NavKind::external || kind == NavKind::navigate;
}

bool handle_navigation(AppContext& app, const std::string& address, const shell::Requester& requester) {
  const NavDecision decision = policy::classify_navigation(address);
  if (decision.kind != NavKind::allow && !acts_for_page(requester)) return false;
  if (app.self_check) return record_navigation(app, address, decision);
  switch (decision.kind) {
    case NavKind::allow:
      return true;
    case NavKind::sign_out:
      app.features.start_sign_out();
      return true;
    case NavKind::navigate:
      navigate_to(app, decision.address);
      return false;
    case NavKind::external:
      window::open_external(app.state, decision.address);
      return false;
    case NavKind::checkout:
      app.checkout_deadline = app.state.now() + checkout_window;
      window::open_external(app.state, decision.address);
      return false;
    case NavKind::browser_sign_in:
      app.features.start_browser_sign_in(decision.provider, decision.return_to);
      return false;
    case NavKind::provider_page:
      app.state.shell.show_message(provider_notice(), [&app](bool confirmed) {
        if (confirmed) window::open_external(app.state, config::site_url("/account"));
      });
      return false;
    case NavKind::block:
      return false;
  }
  return false;
}

void handle_new_window(AppContext& app, const std::string& address, const shell::Requester& requester) {
  const NavDecision decision = policy::classify_navigation(address);
  if (app.self_check) app.self_check->record_event("new-window", address, &decision);
  if (!acts_for_page(requester)) return;
  if (decision.kind != NavKind::allow) {
    static_cast<void>(handle_navigation(app, address, requester));
    return;
  }
  navigate_to(app, address);
}

void handle_page_loaded(AppContext& app, const std::string& address, shell::LoadEvent event) {
  if (event != shell::LoadEvent::finished) return;
  if (app.self_check) {
    app.self_check->record_loaded_address(address);
    app.self_check->record_event("loaded", address, nullptr);
  }
  if (policy::is_service_address(address)) app.site_shown = true;
  app.site.page_loaded(address);
}

void handle_focus_gained(AppContext& app) {
  const auto now = app.state.now();
  const bool in_checkout = app.checkout_deadline && now < *app.checkout_deadline;
  if (!in_checkout) return;
  if (app.last_checkout_refresh && now - *app.last_checkout_refresh < checkout_refresh_spacing) return;
  app.last_checkout_refresh = now;
  if (window::service_address_of_window(app.state)) app.state.shell.reload(main_window_label);
}

}  // namespace zenvaro::app
