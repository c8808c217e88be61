/*
 * Carries a native sign-in over to the page in the window, and posts the page's logout form. The
 * hand-off first looks for the web session cookie and stops if it is there. Otherwise it gets an
 * access token, makes a verifier, trades the verifier's challenge for a code, and has the page
 * post code and verifier together. Each step that fails ends the coroutine with a sentence to
 * show, while nullopt means there is nothing to report.
 */
#include "sign_in/window_handoff.hpp"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "config/config.hpp"
#include "state/main_thread.hpp"
#include "sign_in/form_post_script.hpp"
#include "support/encoding/tokens.hpp"
#include "support/json/object_reader.hpp"
#include "support/json/strict_parse.hpp"

namespace zenvaro::sign_in {

namespace {

using session::ApiError;
using session::ApiResult;
using session::HttpAnswer;

constexpr char web_session_cookie[] = "zv_rt";

using CookieNames = std::optional<std::vector<std::string>>;

std::string handoff_unavailable_text() {
  return "You're signed in for Zenvaro's desktop features (price-alert notifications). Signing this window in "
         "with Apple or Google needs a " +
         std::string(config::service_host) +
         " update that isn't live yet. Until then, sign in here with your email address and password.";
}

std::string unexpected_code_text() { return std::string(config::service_host) + " sent an unexpected sign-in code."; }

net::awaitable<CookieNames> read_cookie_names(AppState& state) {
  // The callback holds its own copy of the completion, since it may run after this function has
  // returned. The shell is held by reference and must outlive the read.
  std::function<void(async::Completion<CookieNames>)> read = [&shell = state.shell](async::Completion<CookieNames> done) {
    shell.cookie_names(config::site_url("/"), [done](CookieNames names) { done.complete(std::move(names)); });
  };
  auto reading = ask_main_thread<CookieNames>(state.shell, std::move(read));
  const std::optional<CookieNames> names = co_await std::move(reading);
  // There are two layers of optional: the outer is empty when the question got no answer, the
  // inner when the shell gave no names. Both become one nullopt here.
  co_return names.value_or(std::nullopt);
}

// The sentence that ends a hand-off early.
struct Ending {
  // A code and a failure sentence are both strings, so the failure gets a type of its own to keep
  // them apart in the Result.
  std::string text;
};

// The hand-off answer's code, or why there is none.
Result<std::string, Ending> handoff_code(const ApiResult<HttpAnswer>& answer) {
  if (!answer) return Ending{answer.error().text()};
  // These two statuses must be tested before the general failure check, which would otherwise take
  // them and show the service's error in place of this explanation.
  if (answer->status == 404 || answer->status == 405) return Ending{handoff_unavailable_text()};
  if (!answer->success()) return Ending{session::error_from_answer(*answer).text()};
  const json::Decoded<nlohmann::json> value = json::parse_strict_json(answer->body);
  // A parse error is passed on as a decode error, so malformed JSON and a wrong shape end in the
  // same sentence.
  json::Decoded<HandoffOut> out = value ? decode_handoff_out(*value) : json::Decoded<HandoffOut>(value.error());
  if (!out) return Ending{session::error_from_transport(session::TransportFailure::decoding).text()};
  return std::move(out->code);
}

}  // namespace

// The code's length and characters are not checked here; handoff_script does that before the code
// reaches the page.
json::Decoded<HandoffOut> decode_handoff_out(const nlohmann::json& value) {
  json::ObjectReader reader(value);
  HandoffOut out;
  out.code = reader.required_string("code");
  return reader.finish(std::move(out));
}

net::awaitable<bool> window_has_web_session(AppState& state) {
  const CookieNames names = co_await read_cookie_names(state);
  // Only the cookie's name is compared, so its value plays no part in the answer.
  co_return names && std::find(names->begin(), names->end(), web_session_cookie) != names->end();
}

// The strings are taken by value so that they live in the coroutine's frame across suspensions.
// The client is a reference and must outlive the request.
net::awaitable<ApiResult<HttpAnswer>> request_handoff(session::ServiceClient& client, std::string access_token,
                                                      std::string code_challenge) {
  nlohmann::json body;
  body["code_challenge"] = std::move(code_challenge);
  body["code_challenge_method"] = "S256";
  co_return co_await client.post_json("/v1/oauth/handoff", std::move(access_token), std::move(body),
                                     session::AnswerKind::handoff);
}

net::awaitable<std::optional<std::string>> window_handoff(AppState& state, session::ServiceClient& client,
                                                          session::Session& session, window::SiteScripts& site,
                                                          std::string return_to) {
  if (co_await window_has_web_session(state)) co_return std::nullopt;
  ApiResult<std::string> token = co_await session.access_token();
  if (!token) co_return token.error().text();
  // The verifier stays in this coroutine until the page posts it; the request for the code carries
  // only the challenge. Its text must have 43 to 128 unreserved characters, or handoff_script
  // refuses it.
  const std::string verifier = encoding::random_token(32);
  std::string challenge = encoding::pkce_challenge(verifier);
  const ApiResult<HttpAnswer> answer =
      co_await request_handoff(client, std::move(*token), std::move(challenge));
  const Result<std::string, Ending> code = handoff_code(answer);
  if (!code) co_return code.error().text;
  std::optional<std::string> script = handoff_script(*code, verifier, return_to);
  // An unsafe return path cannot lead here, because it is replaced by "/". A code such as "a/b",
  // or one of 513 characters, does.
  if (!script) co_return unexpected_code_text();
  site.run_on_site(std::move(*script));
  // This reports that the script was handed over; the outcome of the page's post is not awaited.
  co_return std::nullopt;
}

void log_out_window(window::SiteScripts& site) {
  std::optional<std::string> script = form_post_script("/auth/logout", {});
  // The builder returns nothing only for a refused path, so reaching this means the path rule no
  // longer accepts the literal above.
  if (!script) throw std::logic_error("constant path");
  site.run_on_site(std::move(*script));
}

}  // namespace zenvaro::sign_in
