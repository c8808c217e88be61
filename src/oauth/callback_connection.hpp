#pragma once

// One connection to the loopback listener: read the request head, answer
// it, close, and hand what the request brought to the waiting sign-in.

#include <chrono>
#include <cstddef>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "oauth/callback_answer.hpp"
#include "support/async/bounded_queue.hpp"

namespace zenvaro::oauth {

namespace net = boost::asio;

// The most of a request head that is read; the rest is never looked at.
inline constexpr std::size_t request_head_limit = 8192;
// From taking the connection over to having the head, unless the listener
// is given another limit.
inline constexpr std::chrono::milliseconds request_head_time_limit{10000};

// Reads up to request_head_limit bytes, until the end of the head or the
// peer's end of sending, within `head_time_limit`; a peer that is
// slower, or a failed read, gets the connection closed without an answer.
// Otherwise writes the answer to the request line, closes, and queues the
// outcome, waiting for room; an outcome the closed queue refuses is dropped.
[[nodiscard]] net::awaitable<void> handle_callback_connection(net::ip::tcp::socket socket, std::string expected_state,
                                                              std::string expected_issuer,
                                                              async::BoundedQueue<CallbackOutcome> outcomes,
                                                              std::chrono::milliseconds head_time_limit);

}  // namespace zenvaro::oauth
