#pragma once

// The application menu: its content, the id scheme and the handler.

#include <string>

#include "app/app_state.hpp"
#include "shell/menu_model.hpp"

namespace zenvaro::app {

inline constexpr char alerts_toggle_id[] = "alerts-toggle";

// The menu bar with the price-alert item's initial check mark.
[[nodiscard]] shell::MenuBar build_menu(bool alerts_checked);

// The application-wide handler for a chosen item; runs on the main thread.
void handle_menu_event(AppState& state, const std::string& id);

// Sets the mark of the first "alerts-toggle" item of the main window's menu.
void set_alerts_checked(AppState& state, bool checked);

[[nodiscard]] shell::MessageBox about_box();

}  // namespace zenvaro::app
