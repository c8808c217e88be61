#include "window/main_window_ops.hpp"

#include "policy/link_rules.hpp"

namespace zenvaro::window {

using shell::main_window_label;

void navigate_window(AppState& state, const url::Url& address) {
  if (!policy::is_service_url(address)) return;
  state.shell.dispatch([&state, href = address.href()] {
    if (state.shell.has_window(main_window_label)) state.shell.navigate(main_window_label, href);
  });
}

void open_external(AppState& state, const std::string& address) {
  static_cast<void>(state.shell.open_external(address));
}

void focus_main_window(AppState& state) {
  if (state.shell.has_window(main_window_label)) state.shell.focus(main_window_label);
}

void run_in_main_window(AppState& state, const std::string& script) {
  if (state.shell.has_window(main_window_label)) state.shell.run_script(main_window_label, script);
}

void set_alerts_checked(AppState& state, bool checked) {
  const auto menu = state.shell.menu(main_window_label);
  if (!menu) return;
  for (std::size_t m = 0; m < menu->size(); ++m) {
    const auto& items = (*menu)[m].items;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].id != alerts_toggle_id) continue;
      if (items[i].kind == shell::MenuItem::Kind::check) {
        state.shell.set_menu_checked(main_window_label, shell::MenuPosition{m, i}, checked);
      }
      return;
    }
  }
}

void set_alerts_checked_later(AppState& state, bool checked) {
  state.shell.dispatch([&state, checked] { set_alerts_checked(state, checked); });
}

std::optional<url::Url> service_address_of_window(AppState& state) {
  if (!state.shell.has_window(main_window_label)) return std::nullopt;
  const auto current = state.shell.current_address(main_window_label);
  if (!current) return std::nullopt;
  auto parsed = url::parse(*current);
  if (!parsed || !policy::is_service_url(*parsed)) return std::nullopt;
  return parsed;
}

}  // namespace zenvaro::window
