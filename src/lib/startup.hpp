#pragma once

// The program's entry: mode, facilities, shared state, the setup step and
// the event loop, in a fixed order.

#include <optional>
#include <string>
#include <vector>

#include "app/app_state.hpp"
#include "shell/shell.hpp"

namespace zenvaro::lib {

// Runs the program on `shell` and ends the process from inside; `arguments`
// holds the program name first.
[[noreturn]] void run(shell::Shell& shell, std::vector<std::string> arguments);

// The setup step: the first page, the menu, the main window and the
// background work. An error text when the window cannot be created.
[[nodiscard]] std::optional<std::string> setup(app::AppState& state);

// The launcher address for the first page: the start-up deep link's target,
// or the site's root, without a fragment.
[[nodiscard]] std::string first_page_address(app::AppState& state);

}  // namespace zenvaro::lib
