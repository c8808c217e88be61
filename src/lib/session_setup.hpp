#pragma once

// Creates the desktop session at start-up: the service's API client, the
// refresh token loaded from where it is kept, `signed_in`, and the sign-out
// that the menu and the navigation policy start, and the price-alert poller
// that start-up and a completed sign-in start.

#include <future>
#include <optional>
#include <string>

#include "app/app_state.hpp"
#include "support/async/runtime.hpp"

namespace zenvaro::lib {

// Starts reading the stored refresh token on the blocking pool. The read
// waits on the keyring, so start-up begins it before the window and its web
// view are built and takes the answer in open_session.
[[nodiscard]] std::future<std::optional<std::string>> load_refresh_token(app::AppState& state,
                                                                         async::Runtime& runtime);

// False when the HTTP client cannot be created; start-up then ends.
[[nodiscard]] bool open_session(app::AppState& state, async::Runtime& runtime,
                                std::future<std::optional<std::string>> refresh_token);

}  // namespace zenvaro::lib
