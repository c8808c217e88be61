#pragma once

// The part of a browser sign-in that waits for the browser to come back:
// the first of a newer sign-in's cancel signal, the listener failing, a
// callback's outcome, or the time limit.

#include <chrono>
#include <optional>
#include <string>
#include <variant>

#include <boost/asio/awaitable.hpp>
#include <boost/system/error_code.hpp>

#include "oauth/callback_check.hpp"
#include "oauth/loopback_listener.hpp"
#include "support/async/one_shot.hpp"

namespace zenvaro::oauth {

// How long a sign-in waits for the browser.
inline constexpr std::chrono::seconds sign_in_wait_limit{600};

// Why a wait brought no code.
struct SignInError {
  enum class Kind { TimedOut, Refused, Io };

  Kind kind = Kind::TimedOut;
  std::string error;                       // Refused: the error code
  std::optional<std::string> description;  // Refused
  boost::system::error_code io;            // Io

  [[nodiscard]] static SignInError timed_out() { return {}; }
  [[nodiscard]] static SignInError refused(std::string error, std::optional<std::string> description) {
    return {Kind::Refused, std::move(error), std::move(description), {}};
  }
  [[nodiscard]] static SignInError io_failure(boost::system::error_code failure) {
    return {Kind::Io, {}, std::nullopt, failure};
  }

  // The sentence after "Signing in didn't finish: ".
  [[nodiscard]] std::string text() const;
};

// A newer sign-in took over.
struct SignInCancelled {};

using SignInWait = std::variant<CallbackCode, SignInError, SignInCancelled>;

// Starts the listener's accept loop and waits. The caller stops the
// listener afterwards.
[[nodiscard]] net::awaitable<SignInWait> wait_for_callback(LoopbackListener& listener, async::OneShot<> cancel,
                                                           std::string expected_state, std::string expected_issuer,
                                                           std::chrono::steady_clock::duration limit);

}  // namespace zenvaro::oauth
