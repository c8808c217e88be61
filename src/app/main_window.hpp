#pragma once

// The main window: its creation parameters, the title rule, the user agent
// and the two small operations other code uses on it.

#include <optional>
#include <string>
#include <string_view>

#include "app/app_context.hpp"
#include "app/navigation_actions.hpp"
#include "shell/shell.hpp"

namespace zenvaro::app {

// The window title for a document title: trimmed, or "Zenvaro" when that is
// empty or looks like an address reported in place of a missing title.
[[nodiscard]] std::string window_title_for(std::string_view document_title);

// The web view's user agent: the default plus our token, never twice.
[[nodiscard]] std::string user_agent_with_token(std::string_view current);

// Creates the main window on `first_page` with the hooks of the navigation
// policy, which hand their decisions to `actions`; an error text when the
// shell cannot. Hidden in self-check mode. `actions` outlives the window.
[[nodiscard]] std::optional<std::string> create_main_window(AppContext& app, NavigationActions& actions,
                                                            const std::string& first_page, shell::MenuBar menu);

// Applies the user agent; failures are ignored.
void apply_web_view_settings(AppState& state);

}  // namespace zenvaro::app
