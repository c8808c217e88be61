#pragma once

// Page scripts that must run on a service page (the sign-in hand-off and the
// site's logout form): run at once when the window shows one, else kept
// until the site has loaded.

#include <optional>
#include <string>

#include "state/app_state.hpp"

namespace zenvaro::window {

class SiteScripts {
 public:
  explicit SiteScripts(AppState& state) : state_(state) {}

  // Safe from any thread; the work happens on the main thread. A script
  // still waiting is replaced.
  void run_on_site(std::string script);
  // Main thread: a page finished loading; a waiting script runs once the
  // page is the service's.
  void page_loaded(const std::string& address);

 private:
  AppState& state_;
  Guarded<std::optional<std::string>> pending_;
};

}  // namespace zenvaro::window
