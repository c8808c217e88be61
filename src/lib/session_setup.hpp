#pragma once

// Creates the desktop session at start-up: the service's API client, the
// refresh token loaded from where it is kept, `signed_in`, and the sign-out
// that the menu and the navigation policy start, and the price-alert poller
// that start-up and a completed sign-in start.

#include "app/app_state.hpp"
#include "support/async/runtime.hpp"

namespace zenvaro::lib {

// False when the HTTP client cannot be created; start-up then ends.
[[nodiscard]] bool open_session(app::AppState& state, async::Runtime& runtime);

}  // namespace zenvaro::lib
