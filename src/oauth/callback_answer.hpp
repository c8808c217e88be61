#pragma once

// What the loopback listener writes back for one request, and what that
// request hands to the waiting sign-in.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "oauth/callback_check.hpp"

namespace zenvaro::oauth {

// What a callback delivers to the waiting sign-in: a code, or a refusal. A
// callback without a usable code is delivered as the refusal
// "invalid_request".
using CallbackOutcome = std::variant<CallbackCode, CallbackRefused>;

struct CallbackAnswer {
  std::string bytes;                       // the whole HTTP/1.1 response
  std::optional<CallbackOutcome> outcome;  // empty: the sign-in keeps waiting
};

// The answer to a request that check_callback() judged.
[[nodiscard]] CallbackAnswer answer_callback(const CallbackCheck& verdict);

// The answer to a request that is not a GET of a path over HTTP/1.x.
[[nodiscard]] CallbackAnswer answer_not_a_callback();

// "HTTP/1.1 " + status, the fixed header lines with the body's length, the
// empty line and the body.
[[nodiscard]] std::string http_answer(std::string_view status, std::string_view body);

}  // namespace zenvaro::oauth
