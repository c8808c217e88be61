#pragma once

// The application menu: its content, the id scheme and the handler.

#include <string>

#include "app/app_context.hpp"
#include "shell/menu_model.hpp"

namespace zenvaro::app {

// The menu bar with the price-alert item's initial check mark.
[[nodiscard]] shell::MenuBar build_menu(bool alerts_checked);

// The application-wide handler for a chosen item; runs on the main thread.
void handle_menu_event(AppContext& app, const std::string& id);

[[nodiscard]] shell::MessageBox about_box();

}  // namespace zenvaro::app
