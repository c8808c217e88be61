#pragma once

// Carries out the navigation policy for the main window.

#include <string>

#include "app/app_context.hpp"
#include "app/navigation_actions.hpp"
#include "policy/nav_decision.hpp"
#include "shell/shell.hpp"

namespace zenvaro::app {

// Whether a navigation with `decision` goes on in the window: an allowed
// one does, and a sign-out when it acts for the page.
[[nodiscard]] bool proceeds(const policy::NavDecision& decision,
                            const shell::Requester& requester = shell::window_request);

// The web view hooks; all run on the main thread and answer at once.
// A navigation that another site's document asked for without the user's
// click only loads what stays in the window anyway; nothing else comes of it.
[[nodiscard]] bool handle_navigation(NavigationActions& actions, const std::string& address,
                                     const shell::Requester& requester = shell::window_request);
// What handle_navigation answers for the address, without acting on it.
[[nodiscard]] bool navigation_proceeds(const std::string& address,
                                       const shell::Requester& requester = shell::window_request);
// What handle_navigation would hand out of the window among addresses the
// web view cannot show itself (mail, telephone, deep links).
[[nodiscard]] bool navigation_hands_out(const std::string& address);
// A request of another site's document does nothing unless the user's own
// click asked for it.
void handle_new_window(AppContext& app, NavigationActions& actions, const std::string& address,
                       const shell::Requester& requester);
void handle_page_loaded(AppContext& app, NavigationActions& actions, const std::string& address,
                        shell::LoadEvent event);
void handle_focus_gained(AppContext& app);

}  // namespace zenvaro::app
