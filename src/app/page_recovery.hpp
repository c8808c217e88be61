#pragma once

// What the window shows when it loses its page: the web process ended under
// it, or a page of the site could not be loaded. Never the engine's own
// error page: the launcher, which says the service isn't answering and
// offers "Try again" for the address the window was on.

#include <string>

#include "app/app_context.hpp"

namespace zenvaro::app {

// The page comes back (a reload of what the window showed) at most twice a
// minute; after that the launcher waits for the user's "Try again".
void handle_web_process_ended(AppContext& app);

// A load of the window failed (network, TLS, time-out). Once the site has
// been shown, a page of the site gives way to the launcher: true. Before
// that the launcher itself is in charge, and other addresses are never
// shown there: false, the engine shows its failure.
[[nodiscard]] bool handle_page_failed(AppContext& app, const std::string& address);

}  // namespace zenvaro::app
