#include "oauth/loopback_listener.hpp"

#include <utility>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include "oauth/callback_connection.hpp"

namespace zenvaro::oauth {

using net::ip::tcp;

LoopbackListener::LoopbackListener(async::TaskGroup& connections, std::chrono::milliseconds head_time_limit)
    : connections_(connections), acceptor_(connections.executor()), head_time_limit_(head_time_limit) {}

LoopbackListener::~LoopbackListener() { stop(); }

boost::system::result<std::uint16_t> LoopbackListener::start() {
  const tcp::endpoint loopback(net::ip::address_v4::loopback(), 0);
  boost::system::error_code error;
  acceptor_.open(loopback.protocol(), error);
  if (!error) acceptor_.bind(loopback, error);
  if (!error) acceptor_.listen(listen_backlog, error);
  tcp::endpoint bound;
  if (!error) bound = acceptor_.local_endpoint(error);
  if (error) {
    boost::system::error_code ignored;
    acceptor_.close(ignored);
    return error;
  }
  return bound.port();
}

net::awaitable<boost::system::error_code> LoopbackListener::accept_loop(std::string expected_state,
                                                                         std::string expected_issuer) {
  for (;;) {
    // Asio waits again by itself on "would block" and on connections that
    // were aborted before they could be taken over.
    auto [error, socket] = co_await acceptor_.async_accept(net::as_tuple(net::use_awaitable));
    if (error == net::error::operation_aborted) throw boost::system::system_error(error);
    if (error) co_return error;

    boost::system::error_code peer_error;
    const tcp::endpoint peer = socket.remote_endpoint(peer_error);
    if (peer_error || !peer.address().is_loopback()) {
      // Not from this machine's loopback network (or already gone): no answer.
      socket.close(peer_error);
      continue;
    }
    auto connection = handle_callback_connection(std::move(socket), expected_state, expected_issuer, outcomes_,
                                                 head_time_limit_);
    // A connection that fails in any way ends closed and unanswered, as a
    // failed read does; the sign-in does not wait for word of it.
    static_cast<void>(connections_.spawn(std::move(connection)));
  }
}

void LoopbackListener::stop() {
  boost::system::error_code ignored;
  acceptor_.close(ignored);
  outcomes_.close();
}

}  // namespace zenvaro::oauth
