/*
 * Applies the policy's decision on an address to navigations and new-window requests, and reacts
 * to finished loads and regained focus. The rule for what may go on sits in proceeds, shared by
 * handle_navigation, which acts, and navigation_proceeds, which only answers, so the two agree on
 * the same input. A decision other than allow has an effect only when the request acts for the
 * page.
 */
#include "app/navigation.hpp"

#include "policy/classify_navigation.hpp"
#include "policy/frame_requests.hpp"
#include "policy/link_rules.hpp"
#include "window/main_window_ops.hpp"

namespace zenvaro::app {

namespace {

using policy::NavDecision;
using policy::NavKind;

bool acts_for_page(const shell::Requester& requester) {
  return requester.from_window || policy::request_acts_for_page(requester.document, requester.user_gesture);
}

}  // namespace

bool proceeds(const NavDecision& decision, const shell::Requester& requester) {
  // A sign-out goes on loading so that the site's own logout runs, while the actions end the
  // desktop session.
  return decision.kind == NavKind::allow || (decision.kind == NavKind::sign_out && acts_for_page(requester));
}

bool navigation_proceeds(const std::string& address, const shell::Requester& requester) {
  return proceeds(policy::classify_navigation(address), requester);
}

bool navigation_hands_out(const std::string& address) {
  // Web addresses are left out whatever their kind, because the web view can show them itself.
  if (address.starts_with("https:") || address.starts_with("http:")) return false;
  const NavKind kind = policy::classify_navigation(address).kind;
  return kind == NavKind::external || kind == NavKind::navigate;
}

bool handle_navigation(NavigationActions& actions, const std::string& address, const shell::Requester& requester) {
  const NavDecision decision = policy::classify_navigation(address);
  // Returning before the actions are called keeps such a request from starting a sign-in, a
  // sign-out or an outside program.
  if (decision.kind != NavKind::allow && !acts_for_page(requester)) return false;
  actions.navigation(address, decision);
  return proceeds(decision, requester);
}

void handle_new_window(AppContext& app, NavigationActions& actions, const std::string& address,
                       const shell::Requester& requester) {
  const NavDecision decision = policy::classify_navigation(address);
  // Reported before the requester is checked, so the self-check also records requests that are
  // then refused.
  actions.new_window_requested(address, decision);
  if (!acts_for_page(requester)) return;
  if (decision.kind != NavKind::allow) {
    // The answer is dropped because no navigation is waiting for it; only the actions matter here.
    static_cast<void>(handle_navigation(actions, address, requester));
    return;
  }
  load_in_window(app.state, address);
}

void handle_page_loaded(AppContext& app, NavigationActions& actions, const std::string& address,
                        shell::LoadEvent event) {
  if (event != shell::LoadEvent::finished) return;
  actions.page_finished(address);
  if (policy::is_service_address(address)) app.site_shown = true;
  app.site.page_loaded(address);
}

void handle_focus_gained(AppContext& app) {
  const auto now = app.state.now();
  const bool in_checkout = app.checkout_deadline && now < *app.checkout_deadline;
  if (!in_checkout) return;
  // With no refresh recorded yet, the first focus during a checkout passes; later ones must keep
  // the spacing.
  if (app.last_checkout_refresh && now - *app.last_checkout_refresh < checkout_refresh_spacing) return;
  app.last_checkout_refresh = now;
  if (window::service_address_of_window(app.state)) app.state.shell.reload();
}

}  // namespace zenvaro::app
