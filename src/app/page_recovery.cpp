#include "app/page_recovery.hpp"

#include "config/config.hpp"
#include "policy/launcher_assets.hpp"
#include "policy/link_rules.hpp"

namespace zenvaro::app {

namespace {

// The launcher waiting on `address`, or on the page the launcher itself was
// opening, or else on the home page.
std::string launcher_waiting_on(const std::string& address) {
  const auto parsed = url::parse(address);
  std::string fragment = "/";
  if (parsed && policy::is_service_url(*parsed)) {
    fragment = policy::launcher_fragment(*parsed);
  } else if (parsed && parsed->scheme() == config::local_asset_scheme && parsed->fragment()) {
    fragment = *parsed->fragment();
  }
  return policy::launcher_waiting_address(fragment);
}

// Later, from the event loop: the hooks run inside the web view's signals.
void show_later(AppContext& app, const std::string& address) {
  shell::Shell& shell = app.state.shell;
  shell.dispatch([&shell, address] { shell.navigate(address); });
}

}  // namespace

void handle_web_process_ended(AppContext& app) {
  shell::Shell& shell = app.state.shell;
  if (!shell.has_window()) return;
  if (app.restarts.take(app.state.now())) {
    shell.dispatch([&shell] { shell.reload(); });
    return;
  }
  show_later(app, launcher_waiting_on(shell.current_address().value_or("")));
}

bool handle_page_failed(AppContext& app, const std::string& address) {
  if (!app.site_shown || !policy::is_service_address(address)) return false;
  show_later(app, launcher_waiting_on(address));
  return true;
}

}  // namespace zenvaro::app
