#pragma once

// What the main window's hooks and the menu work with: the shared record,
// the features' calls, the page scripts waiting for the site, and the
// navigation's own memory of a checkout.

#include <optional>

#include "app/feature_calls.hpp"
#include "policy/restart_budget.hpp"
#include "state/app_state.hpp"
#include "window/site_scripts.hpp"

namespace zenvaro::app {

inline constexpr auto checkout_window = std::chrono::seconds(1800);
inline constexpr auto checkout_refresh_spacing = std::chrono::seconds(15);

struct AppContext {
  AppContext(AppState& state, FeatureCalls& features, window::SiteScripts& site)
      : state(state), features(features), site(site) {}

  AppState& state;
  FeatureCalls& features;
  window::SiteScripts& site;

  // Main thread only.
  std::optional<Clock::time_point> checkout_deadline;
  std::optional<Clock::time_point> last_checkout_refresh;
  // A page of the site has finished loading in the window.
  bool site_shown = false;
  // How often the window may bring its page back after losing its web process.
  policy::RestartBudget restarts;
};

}  // namespace zenvaro::app
