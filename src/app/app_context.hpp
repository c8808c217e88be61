#pragma once

// What the main window's hooks and the menu work with: the shared record,
// the features' calls, the page scripts waiting for the site, the
// self-check's recorder, and the navigation's own memory of a checkout.

#include <optional>

#include "app/feature_calls.hpp"
#include "policy/restart_budget.hpp"
#include "self_check/self_check_state.hpp"
#include "state/app_state.hpp"
#include "window/site_scripts.hpp"

namespace zenvaro::app {

inline constexpr auto checkout_window = std::chrono::seconds(1800);
inline constexpr auto checkout_refresh_spacing = std::chrono::seconds(15);

struct AppContext {
  AppContext(AppState& state, FeatureCalls& features, window::SiteScripts& site,
             self_check::SelfCheckState* self_check)
      : state(state), features(features), site(site), self_check(self_check) {}

  AppState& state;
  FeatureCalls& features;
  window::SiteScripts& site;
  // Present only in self-check mode.
  self_check::SelfCheckState* self_check;

  // Main thread only.
  std::optional<Clock::time_point> checkout_deadline;
  std::optional<Clock::time_point> last_checkout_refresh;
  // A page of the site has finished loading in the window.
  bool site_shown = false;
  // How often the window may bring its page back after losing its web process.
  policy::RestartBudget restarts;
};

}  // namespace zenvaro::app
