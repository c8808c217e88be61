/*
 * Races four awaitables and turns the winner into a SignInWait by its index, so the switch must
 * follow the order in which they are passed to first_of. An outcome from the listener goes through
 * from_outcome, which keeps a code as it is and makes a SignInError of a refusal or an ended
 * queue.
 */
#include "oauth/sign_in_wait.hpp"

#include "support/async/first_of.hpp"

namespace zenvaro::oauth {

namespace {

SignInWait from_outcome(const std::optional<CallbackOutcome>& outcome) {
  // The queue ends only when the listener stops, which the waiting sign-in
  // alone does; treat it as the end of the listener all the same.
  if (!outcome) return SignInError::io_failure(make_error_code(boost::system::errc::operation_canceled));
  if (const auto* code = std::get_if<CallbackCode>(&*outcome)) return *code;
  // With a code ruled out, this must be a refusal. std::get would throw if the variant ever gained
  // another alternative.
  const auto& refused = std::get<CallbackRefused>(*outcome);
  return SignInError::refused(refused.error, refused.description);
}

}  // namespace

std::string SignInError::text() const {
  switch (kind) {
    case Kind::TimedOut:
      return "the browser did not come back in time";
    case Kind::Refused:
      // A description wins even when it is empty; the error code stands in only when there is
      // none.
      return description ? *description : error;
    case Kind::Io:
      return io.message() + " (os error " + std::to_string(io.value()) + ")";
  }
  return {};
}

net::awaitable<SignInWait> wait_for_callback(LoopbackListener& listener, async::OneShot<> cancel,
                                             std::string expected_state, std::string expected_issuer,
                                             std::chrono::steady_clock::duration limit) {
  auto cancelled = cancel.wait();
  auto accepting = listener.accept_loop(std::move(expected_state), std::move(expected_issuer));
  auto outcome = listener.next_outcome();
  auto time_limit = async::sleep_for(limit);
  auto first = co_await async::first_of(std::move(cancelled), std::move(accepting), std::move(outcome),
                                        std::move(time_limit));
  switch (first.index()) {
    case 0:
      co_return SignInCancelled{};
    case 1:
      // accept_loop returning at all counts as a failure, whatever code it carries.
      co_return SignInError::io_failure(std::get<1>(first));
    case 2:
      co_return from_outcome(std::get<2>(first));
    default:
      co_return SignInError::timed_out();
  }
}

}  // namespace zenvaro::oauth
