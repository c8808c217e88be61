/*
 * Thin calls on the shared state's shell, with one rule added: only service addresses are loaded
 * by navigate_window or reported by service_address_of_window, which gives nothing for a missing,
 * unparsable or foreign address.
 */
#include "window/main_window_ops.hpp"

#include "policy/link_rules.hpp"

namespace zenvaro::window {

void navigate_window(AppState& state, const url::Url& address) {
  if (!policy::is_service_url(address)) return;
  // The task captures the href and not the address reference, which may dangle by the time it
  // runs; the state must outlive the queued task.
  state.shell.dispatch([&state, href = address.href()] { state.shell.navigate(href); });
}

void open_external(AppState& state, const std::string& address) {
  static_cast<void>(state.shell.open_external(address));
}

void focus_main_window(AppState& state) {
  state.shell.focus();
}

void run_in_main_window(AppState& state, const std::string& script) {
  state.shell.run_script(script);
}

void set_alerts_checked(AppState& state, bool checked) { state.shell.set_menu_checked(alerts_toggle_id, checked); }

void set_alerts_checked_later(AppState& state, bool checked) {
  state.shell.dispatch([&state, checked] { set_alerts_checked(state, checked); });
}

std::optional<url::Url> service_address_of_window(AppState& state) {
  const auto current = state.shell.current_address();
  if (!current) return std::nullopt;
  auto parsed = url::parse(*current);
  if (!parsed || !policy::is_service_url(*parsed)) return std::nullopt;
  return parsed;
}

}  // namespace zenvaro::window
