#include "oauth/callback_connection.hpp"

#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "oauth/callback_request.hpp"
#include "support/async/first_of.hpp"

namespace zenvaro::oauth {

namespace {

using net::ip::tcp;

constexpr std::string_view head_end = "\r\n\r\n";

struct HeadRead {
  tcp::socket socket;
  std::string head;
  bool failed = false;  // a read failed: the connection gets no answer
};

// Fills the head until its end arrives, the limit is reached or the peer
// stops sending. Owns the socket while reading, so a read cut short by the
// deadline closes the connection as it unwinds.
net::awaitable<HeadRead> read_head(tcp::socket socket) {
  HeadRead read{std::move(socket), std::string(request_head_limit, '\0')};
  std::size_t filled = 0;
  while (filled < request_head_limit) {
    const auto [error, count] = co_await read.socket.async_read_some(
        net::buffer(read.head.data() + filled, request_head_limit - filled), net::as_tuple(net::use_awaitable));
    filled += count;
    if (error == net::error::eof) break;
    if (error) {
      read.failed = true;
      break;
    }
    // The end may straddle two reads: look from just before the new bytes.
    const std::size_t look_back = head_end.size() - 1;
    const std::size_t new_from = filled - count;
    const std::size_t from = new_from > look_back ? new_from - look_back : 0;
    if (std::string_view(read.head).substr(from, filled - from).find(head_end) != std::string_view::npos) break;
  }
  read.head.resize(filled);
  co_return read;
}

CallbackAnswer answer_request(std::string_view head, std::string_view expected_state,
                              std::string_view expected_issuer) {
  const std::optional<std::string_view> target = callback_target(head);
  if (!target) return answer_not_a_callback();
  return answer_callback(check_callback(*target, expected_state, expected_issuer));
}

}  // namespace

net::awaitable<void> handle_callback_connection(tcp::socket socket, std::string expected_state,
                                                std::string expected_issuer,
                                                async::BoundedQueue<CallbackOutcome> outcomes,
                                                std::chrono::milliseconds head_time_limit) {
  auto reading = read_head(std::move(socket));
  auto deadline = async::sleep_for(head_time_limit);
  auto first = co_await async::first_of(std::move(reading), std::move(deadline));
  // Past the deadline the losing read has ended, and its socket closed with it.
  if (first.index() != 0) co_return;
  HeadRead read = std::move(std::get<0>(first));
  if (read.failed) co_return;

  CallbackAnswer answer = answer_request(read.head, expected_state, expected_issuer);
  // A peer that cannot take the answer changes nothing about the outcome.
  co_await net::async_write(read.socket, net::buffer(answer.bytes), net::as_tuple(net::use_awaitable));
  boost::system::error_code ignored;
  read.socket.shutdown(tcp::socket::shutdown_send, ignored);
  read.socket.close(ignored);

  if (answer.outcome) {
    // False once the sign-in has stopped waiting: the outcome is dropped then.
    CallbackOutcome outcome = std::move(*answer.outcome);
    static_cast<void>(co_await outcomes.push(std::move(outcome)));
  }
}

}  // namespace zenvaro::oauth
