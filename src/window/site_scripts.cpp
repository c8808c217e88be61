/*
 * A script that finds no service page is parked in one guarded slot before the window is sent to
 * the site's root, and page_loaded takes it from there.
 */
#include "window/site_scripts.hpp"

#include "config/config.hpp"
#include "policy/link_rules.hpp"
#include "window/main_window_ops.hpp"

namespace zenvaro::window {

void SiteScripts::run_on_site(std::string script) {
  state_.shell.dispatch([this, script = std::move(script)] {
    if (!state_.shell.has_window()) return;
    if (service_address_of_window(state_)) {
      state_.shell.run_script(script);
      return;
    }
    pending_.with([&](std::optional<std::string>& pending) { pending = script; });
    state_.shell.navigate(config::site_url("/"));
  });
}

void SiteScripts::page_loaded(const std::string& address) {
  if (!policy::is_service_address(address)) return;
  pending_.with([&](std::optional<std::string>& script) {
    if (!script) return;
    state_.shell.run_script(*script);
    // Emptied after the run, so that the next page load does not repeat it.
    script.reset();
  });
}

}  // namespace zenvaro::window
