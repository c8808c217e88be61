#pragma once

// Sign-in through the user's browser (OAuth 2.0 authorization code with
// PKCE, RFC 7636, for a native application with a loopback redirect, RFC
// 8252): the authorization page opens in the default browser, the browser
// comes back to a listener on 127.0.0.1, the code is exchanged for tokens,
// and the window's page is signed in too. Whatever did not work ends in one
// "Sign in to Zenvaro" warning box that the run never waits for.

#include <chrono>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "app/app_state.hpp"

namespace zenvaro::app {

namespace net = boost::asio;

inline constexpr char signing_in_title[] = "Zenvaro \xc2\xb7 finish signing in in your browser";

// One whole sign-in. `wait_limit` is how long it waits for the browser; the
// program always waits the full limit, tests pass less.
[[nodiscard]] net::awaitable<void> browser_sign_in(AppState& state, std::optional<std::string> provider,
                                                   std::string return_to,
                                                   std::chrono::steady_clock::duration wait_limit);

// Fills in the sign-in and sign-out actions the menu and the navigation
// policy start.
void install_sign_in_actions(AppState& state);

}  // namespace zenvaro::app
