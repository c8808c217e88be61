/*
 * Carries out navigation decisions in one of two ways. WindowActions turns each kind into a load
 * in the window, an address opened outside it, a feature call or a notice, while SelfCheckActions
 * records events and acts only on a navigate decision. The choice depends on whether a recorder is
 * passed in. Both keep references to the context, which must therefore outlive them.
 */
#include "app/navigation_actions.hpp"

#include "config/config.hpp"
#include "window/main_window_ops.hpp"

namespace zenvaro::app {

namespace {

using policy::NavKind;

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

}  // namespace

void load_in_window(AppState& state, const std::string& address) {
  // An address that does not parse is dropped without a message.
  if (const auto parsed = url::parse(address)) window::navigate_window(state, *parsed);
}

void WindowActions::navigation(const std::string&, const policy::NavDecision& decision) {
  switch (decision.kind) {
    // Nothing to do for either: the caller's answer already lets the web view load the page or
    // stops it.
    case NavKind::allow:
    case NavKind::block:
      return;
    case NavKind::sign_out:
      app_.features.start_sign_out();
      return;
    case NavKind::navigate:
      load_in_window(app_.state, decision.address);
      return;
    case NavKind::external:
      window::open_external(app_.state, decision.address);
      return;
    case NavKind::checkout:
      // Opens the period in which handle_focus_gained may reload the page; another checkout starts
      // it afresh.
      app_.checkout_deadline = app_.state.now() + checkout_window;
      window::open_external(app_.state, decision.address);
      return;
    case NavKind::browser_sign_in:
      app_.features.start_browser_sign_in(decision.provider, decision.return_to);
      return;
    case NavKind::provider_page: {
      // The answer can come after this call has returned, so the callback holds a pointer to the
      // state and nothing from the decision. The state must live until the box is answered.
      AppState* state = &app_.state;
      app_.state.shell.show_message(provider_notice(), [state](bool confirmed) {
        if (confirmed) window::open_external(*state, config::site_url("/account"));
      });
      return;
    }
  }
}

void SelfCheckActions::navigation(const std::string& address, const policy::NavDecision& decision) {
  recorder_.record_event("navigation", address, &decision);
  // Other kinds end with the record, so a self-check opens no browser and starts no sign-in.
  if (decision.kind == NavKind::navigate) load_in_window(app_.state, decision.address);
}

void SelfCheckActions::new_window_requested(const std::string& address, const policy::NavDecision& decision) {
  recorder_.record_event("new-window", address, &decision);
}

void SelfCheckActions::page_finished(const std::string& address) {
  recorder_.record_loaded_address(address);
  // A finished load has no decision to report, hence the null pointer.
  recorder_.record_event("loaded", address, nullptr);
}

std::unique_ptr<NavigationActions> navigation_actions(AppContext& app, self_check::SelfCheckState* recorder) {
  // The recorder is kept by reference and must outlive the returned object.
  if (recorder != nullptr) return std::make_unique<SelfCheckActions>(app, *recorder);
  return std::make_unique<WindowActions>(app);
}

}  // namespace zenvaro::app
