/*
 * Turns the verdict on a loopback request into a complete HTTP response and, where the sign-in
 * should stop waiting, an outcome. answer_callback picks the status, texts and outcome,
 * page_answer renders the page, and http_answer frames it. The bytes and the outcome are returned
 * together, and nothing is sent from here.
 */
#include "oauth/callback_answer.hpp"

#include <type_traits>

#include "oauth/callback_page.hpp"

namespace zenvaro::oauth {

namespace {

constexpr std::string_view status_ok = "200 OK";
constexpr std::string_view status_bad_request = "400 Bad Request";
constexpr std::string_view status_not_found = "404 Not Found";
constexpr std::string_view status_method_not_allowed = "405 Method Not Allowed";

constexpr std::string_view success_title = "Signed in to Zenvaro";
// Heads every page except the signed-in one, including those that leave the sign-in waiting.
constexpr std::string_view failure_title = "Zenvaro sign-in didn't finish";

constexpr std::string_view signed_in_text =
    "You're signed in. You can close this tab and go back to the Zenvaro app.";
constexpr std::string_view nothing_here_text = "Nothing here.";
constexpr std::string_view mismatch_text =
    "This sign-in link doesn't belong to the Zenvaro app that is waiting. Start again from the app.";
constexpr std::string_view refused_text =
    "Sign-in was cancelled or not allowed. You can close this tab and try again from the app.";
constexpr std::string_view incomplete_text = "The sign-in answer was incomplete. Start again from the app.";

// RFC 6749 section 4.1.2.1's code for a callback that lacks what it needs.
constexpr std::string_view incomplete_error = "invalid_request";

// Leaving out the outcome means that the browser gets its page while the sign-in goes on waiting.
CallbackAnswer page_answer(std::string_view status, std::string_view title, std::string_view text,
                           std::optional<CallbackOutcome> outcome = std::nullopt) {
  return {http_answer(status, callback_page(title, text)), std::move(outcome)};
}

}  // namespace

// The length is counted in bytes, as Content-Length requires: a body of "Nothing here." gives 13.
// The status must already hold both code and phrase, such as "200 OK".
std::string http_answer(std::string_view status, std::string_view body) {
  std::string answer = "HTTP/1.1 ";
  answer += status;
  answer += "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ";
  answer += std::to_string(body.size());
  answer +=
      "\r\nCache-Control: no-store\r\n"
      "Referrer-Policy: no-referrer\r\n"
      "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'\r\n"
      "Connection: close\r\n"
      "\r\n";
  answer += body;
  return answer;
}

CallbackAnswer answer_callback(const CallbackCheck& verdict) {
  // The branch is chosen at compile time for each verdict type. A type added to CallbackCheck
  // without a branch here lands in the last one and stops the build at the static_assert.
  return std::visit(
      [](const auto& v) -> CallbackAnswer {
        using Verdict = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<Verdict, CallbackCode>) {
          return page_answer(status_ok, success_title, signed_in_text, v);
        } else if constexpr (std::is_same_v<Verdict, CallbackNotFound>) {
          // A request for another path, such as a browser asking for an icon, must not end the
          // sign-in, so no outcome is passed.
          return page_answer(status_not_found, failure_title, nothing_here_text);
        } else if constexpr (std::is_same_v<Verdict, CallbackMismatch>) {
          // No outcome here either: a callback with the wrong state or issuer leaves the real one
          // still able to arrive.
          return page_answer(status_bad_request, failure_title, mismatch_text);
        } else if constexpr (std::is_same_v<Verdict, CallbackRefused>) {
          // The callback was well formed and gave a definite answer, so the status is 200 although
          // the sign-in failed; the refusal is passed on and ends the wait.
          return page_answer(status_ok, failure_title, refused_text, v);
        } else {
          static_assert(std::is_same_v<Verdict, CallbackIncomplete>);
          // Ends the wait as well, with a refusal made up here because the callback carried
          // neither an error nor a usable code.
          return page_answer(status_bad_request, failure_title, incomplete_text,
                             CallbackRefused{std::string(incomplete_error), std::nullopt});
        }
      },
      verdict);
}

// Shows the same text as an unknown path but with status 405, and keeps the sign-in waiting.
CallbackAnswer answer_not_a_callback() {
  return page_answer(status_method_not_allowed, failure_title, nothing_here_text);
}

}  // namespace zenvaro::oauth
