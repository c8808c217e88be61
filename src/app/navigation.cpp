#include "app/navigation.hpp"

#include <boost/asio/post.hpp>

#include "app/classify_navigation.hpp"
#include "app/link_rules.hpp"
#include "app/menu.hpp"
#include "config/config.hpp"

namespace zenvaro::app {

namespace {

using shell::main_window_label;

bool is_service_address(const std::string& address) {
  const auto parsed = url::parse(address);
  return parsed && is_service_url(*parsed);
}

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

void start_sign_out(AppState& state) {
  if (!state.actions.sign_out) return;
  spawn_task(state, [&state] {
    state.actions.sign_out([&state] {
      state.shell.dispatch([&state] { set_alerts_checked(state, false); });
    });
  });
}

}  // namespace

void spawn_task(AppState& state, std::function<void()> work) {
  boost::asio::post(state.tasks, std::move(work));
}

bool navigation_proceeds(const std::string& address) {
  const NavKind kind = classify_navigation(address).kind;
  return kind == NavKind::allow || kind == NavKind::sign_out;
}

bool handle_navigation(AppState& state, const std::string& address) {
  const NavDecision decision = classify_navigation(address);
  if (state.self_check) {
    state.self_check->record_event("navigation", address, &decision);
    switch (decision.kind) {
      case NavKind::allow:
      case NavKind::sign_out:
        return true;
      case NavKind::navigate:
        navigate_window(state, decision.address);
        return false;
      default:
        return false;
    }
  }
  switch (decision.kind) {
    case NavKind::allow:
      return true;
    case NavKind::sign_out:
      start_sign_out(state);
      return true;
    case NavKind::navigate:
      navigate_window(state, decision.address);
      return false;
    case NavKind::external:
      open_external(state, decision.address);
      return false;
    case NavKind::checkout:
      state.checkout_deadline.with([&](auto& deadline) { deadline = state.now() + checkout_window; });
      open_external(state, decision.address);
      return false;
    case NavKind::browser_sign_in:
      if (state.actions.browser_sign_in) {
        spawn_task(state, [&state, provider = decision.provider, return_to = decision.return_to] {
          state.actions.browser_sign_in(provider, return_to);
        });
      }
      return false;
    case NavKind::provider_page:
      state.shell.show_message(provider_notice(), [&state](bool confirmed) {
        if (confirmed) open_external(state, config::site_url("/account"));
      });
      return false;
    case NavKind::block:
      return false;
  }
  return false;
}

void handle_new_window(AppState& state, const std::string& address) {
  const NavDecision decision = classify_navigation(address);
  if (state.self_check) state.self_check->record_event("new-window", address, &decision);
  if (decision.kind != NavKind::allow) {
    static_cast<void>(handle_navigation(state, address));
    return;
  }
  if (is_service_address(address)) navigate_window(state, address);
}

void handle_page_loaded(AppState& state, const std::string& address, shell::LoadEvent event) {
  if (event != shell::LoadEvent::finished) return;
  if (state.self_check) {
    state.self_check->record_loaded_address(address);
    state.self_check->record_event("loaded", address, nullptr);
  }
  if (!is_service_address(address)) return;
  state.pending_page_script.with([&](std::optional<std::string>& script) {
    if (!script) return;
    state.shell.run_script(main_window_label, *script);
    script.reset();
  });
}

void handle_focus_gained(AppState& state) {
  const auto now = state.now();
  const bool in_checkout = state.checkout_deadline.with(
      [&](const std::optional<Clock::time_point>& deadline) { return deadline && now < *deadline; });
  if (!in_checkout) return;
  const bool refresh = state.last_checkout_refresh.with([&](std::optional<Clock::time_point>& last) {
    if (last && now - *last < checkout_refresh_spacing) return false;
    last = now;
    return true;
  });
  if (!refresh || !state.shell.has_window(main_window_label)) return;
  const auto current = state.shell.current_address(main_window_label);
  if (current && is_service_address(*current)) state.shell.reload(main_window_label);
}

void navigate_window(AppState& state, const std::string& address) {
  if (!is_service_address(address)) return;
  spawn_task(state, [&state, address] {
    state.shell.dispatch([&state, address] {
      if (state.shell.has_window(main_window_label)) state.shell.navigate(main_window_label, address);
    });
  });
}

void open_external(AppState& state, const std::string& address) {
  static_cast<void>(state.shell.open_external(address));
}

void run_on_site(AppState& state, const std::string& script) {
  state.shell.dispatch([&state, script] {
    if (!state.shell.has_window(main_window_label)) return;
    const auto current = state.shell.current_address(main_window_label);
    if (current && is_service_address(*current)) {
      state.shell.run_script(main_window_label, script);
      return;
    }
    state.pending_page_script.with([&](std::optional<std::string>& pending) { pending = script; });
    state.shell.navigate(main_window_label, config::site_url("/"));
  });
}

}  // namespace zenvaro::app
