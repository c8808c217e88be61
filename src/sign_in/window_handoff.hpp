#pragma once

// Signs the page in the window in after a browser sign-in: the native side
// asks the service for a one-time hand-off code with its access token, and
// the page posts that code (with the matching verifier) to the service's
// "/auth/handoff" in a hidden form. The menu's sign-out uses the same page
// form mechanism for "/auth/logout".

#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "session/api_result.hpp"
#include "session/http_answer.hpp"
#include "session/service_client.hpp"
#include "session/session.hpp"
#include "state/app_state.hpp"
#include "support/json/decoded.hpp"
#include "window/site_scripts.hpp"

namespace zenvaro::sign_in {

namespace net = boost::asio;

// The hand-off endpoint's answer.
struct HandoffOut {
  std::string code;
};

[[nodiscard]] json::Decoded<HandoffOut> decode_handoff_out(const nlohmann::json& value);

// Whether the main window's web view holds the service's "zv_rt" cookie.
// The read happens on the main thread without blocking it; a missing window
// or a failed read count as no.
[[nodiscard]] net::awaitable<bool> window_has_web_session(AppState& state);

// POST {code_challenge, code_challenge_method: "S256"} to /v1/oauth/handoff.
[[nodiscard]] net::awaitable<session::ApiResult<session::HttpAnswer>> request_handoff(session::ServiceClient& client,
                                                                                      std::string access_token,
                                                                                      std::string code_challenge);

// Signs the window in unless it is already; nothing when that worked or was
// not needed, otherwise the sentence for the sign-in's dialog.
[[nodiscard]] net::awaitable<std::optional<std::string>> window_handoff(AppState& state,
                                                                       session::ServiceClient& client,
                                                                       session::Session& session,
                                                                       window::SiteScripts& site,
                                                                       std::string return_to);

// Posts the site's logout form in the window.
void log_out_window(window::SiteScripts& site);

}  // namespace zenvaro::sign_in
