#pragma once

// The verdict on one request that reached the loopback listener during a
// browser sign-in (RFC 8252 loopback redirect): is it the waiting sign-in's
// callback, and what did the authorization server send back?

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace zenvaro::oauth {

// A usable answer: the authorization code for the waiting sign-in.
struct CallbackCode {
  std::string code;
  friend bool operator==(const CallbackCode&, const CallbackCode&) = default;
};

// Not the callback path, or not an address at all.
struct CallbackNotFound {
  friend bool operator==(const CallbackNotFound&, const CallbackNotFound&) = default;
};

// The callback of another sign-in: its state or issuer differ.
struct CallbackMismatch {
  friend bool operator==(const CallbackMismatch&, const CallbackMismatch&) = default;
};

// The service or the identity provider refused (RFC 6749 section 4.1.2.1).
struct CallbackRefused {
  std::string error;
  std::optional<std::string> description;
  friend bool operator==(const CallbackRefused&, const CallbackRefused&) = default;
};

// Neither an error nor a usable code.
struct CallbackIncomplete {
  friend bool operator==(const CallbackIncomplete&, const CallbackIncomplete&) = default;
};

using CallbackCheck =
    std::variant<CallbackCode, CallbackNotFound, CallbackMismatch, CallbackRefused, CallbackIncomplete>;

// Codes longer than this are not taken as codes.
inline constexpr std::size_t max_code_length = 512;

// Judges a request target (path and query as the browser sent them) against
// the sign-in that waits for `expected_state` from `expected_issuer`. The
// checks run in a fixed order: path, state, issuer, error, code. So a wrong
// state wins over an error, and an error wins over a code.
[[nodiscard]] CallbackCheck check_callback(std::string_view target, std::string_view expected_state,
                                           std::string_view expected_issuer);

}  // namespace zenvaro::oauth
