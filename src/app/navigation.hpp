#pragma once

// Carries out the navigation policy for the main window.

#include <string>

#include "app/app_context.hpp"
#include "shell/shell.hpp"

namespace zenvaro::app {

// The web view hooks; all run on the main thread and answer at once.
// A navigation that another site's document asked for without the user's
// click only loads what stays in the window anyway; nothing else comes of it.
[[nodiscard]] bool handle_navigation(AppContext& app, const std::string& address,
                                     const shell::Requester& requester = shell::window_request);
// What handle_navigation answers for the address, without acting on it.
[[nodiscard]] bool navigation_proceeds(const std::string& address,
                                       const shell::Requester& requester = shell::window_request);
// What handle_navigation would hand out of the window among addresses the
// web view cannot show itself (mail, telephone, deep links).
[[nodiscard]] bool navigation_hands_out(const std::string& address);
// A request of another site's document does nothing unless the user's own
// click asked for it.
void handle_new_window(AppContext& app, const std::string& address, const shell::Requester& requester);
void handle_page_loaded(AppContext& app, const std::string& address, shell::LoadEvent event);
void handle_focus_gained(AppContext& app);

}  // namespace zenvaro::app
