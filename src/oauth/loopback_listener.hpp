#pragma once

// The loopback listener of the browser sign-in (RFC 8252 section 7.3): a
// small HTTP/1 server on 127.0.0.1 that lives while one sign-in waits for
// the browser to come back, answers every request with a short page and
// hands the waiting sign-in each code or refusal that arrives.
//
//   LoopbackListener listener(sign_in_tasks);
//   auto port = listener.start();               // or the system's error
//   ... open the browser at the redirect URI with *port ...
//   auto accepting = listener.accept_loop(state, issuer);
//   auto outcome = listener.next_outcome();
//   auto first = co_await first_of(std::move(accepting), std::move(outcome), ...);
//   listener.stop();
//
// Every method but next_outcome() is called from one task at a time (the
// sign-in's). The listener outlives its accept loop; connections already
// taken over are tasks of the group the listener is given: they own what
// they use, finish on their own and may outlive the listener, never the
// group's stop().

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>
#include <boost/system/result.hpp>

#include "oauth/callback_answer.hpp"
#include "oauth/callback_connection.hpp"
#include "support/async/bounded_queue.hpp"
#include "support/async/task_group.hpp"

namespace zenvaro::oauth {

namespace net = boost::asio;

// Connections the system holds for the listener before it takes them over.
inline constexpr int listen_backlog = 128;
// Outcomes that wait for the sign-in to take them; further ones wait for room.
inline constexpr std::size_t outcome_queue_capacity = 4;

class LoopbackListener {
 public:
  // Connections are handled as tasks of their own in `connections`; one
  // whose request head has not come within `head_time_limit` is closed
  // unanswered. The group outlives the listener.
  explicit LoopbackListener(async::TaskGroup& connections,
                            std::chrono::milliseconds head_time_limit = request_head_time_limit);
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;
  ~LoopbackListener();

  // Binds 127.0.0.1 on a port the system chooses and listens. The port, or
  // the system's error from opening, binding, listening or reading it back.
  [[nodiscard]] boost::system::result<std::uint16_t> start();

  // Takes connections over until the listener stops or taking one over
  // fails: peers from outside the loopback network are closed at once, each
  // other connection is answered by a task of its own, checked against
  // `expected_state` and `expected_issuer`. Returns the failure that ended
  // it; throws boost::system::system_error (operation_aborted) when it was
  // stopped or cancelled instead.
  [[nodiscard]] net::awaitable<boost::system::error_code> accept_loop(std::string expected_state,
                                                                      std::string expected_issuer);

  // The next code or refusal a callback brought, in arrival order, waiting
  // until one comes; nothing once stopped. Throws boost::system::system_error
  // (operation_aborted) when the waiting coroutine is cancelled.
  [[nodiscard]] net::awaitable<std::optional<CallbackOutcome>> next_outcome() { return outcomes_.pop(); }

  // Closes the listening socket and ends the outcome queue: connections
  // already taken over still get their answers, and their outcomes are
  // dropped. Stopping twice changes nothing.
  void stop();

 private:
  async::TaskGroup& connections_;
  net::ip::tcp::acceptor acceptor_;
  std::chrono::milliseconds head_time_limit_;
  async::BoundedQueue<CallbackOutcome> outcomes_{outcome_queue_capacity};
};

}  // namespace zenvaro::oauth
