/*
 * Runs transfers against a loopback HTTP peer and checks that a body arrives whole up to its size
 * cap and is refused past it, whether or not its length is declared. One runtime and one engine
 * serve all the cases, while each case gets its own peer, which sends its raw answer from its own
 * thread. The test thread spawns the transfer on the runtime, blocks on its future and compares
 * the result with the case.
 */
#include "session/transfer.hpp"

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include "session/curl_engine.hpp"
#include "support/async/runtime.hpp"

namespace zenvaro::session {
namespace {

namespace net = boost::asio;
using net::ip::tcp;
using namespace std::chrono_literals;

// A plain-HTTP peer on the loopback interface that gives every request the
// same raw answer and closes the connection; it serves for ten seconds at
// most.
class CannedPeer {
 public:
  explicit CannedPeer(std::string answer)
      : answer_(std::move(answer)), acceptor_(io_, tcp::endpoint(net::ip::address_v4::loopback(), 0)) {
    // Queued before the thread starts: run_for returns at once when the context has no work.
    accept();
    thread_ = std::thread([this] { io_.run_for(10s); });
  }
  CannedPeer(const CannedPeer&) = delete;
  CannedPeer& operator=(const CannedPeer&) = delete;
  ~CannedPeer() {
    // Stopping makes run_for return early, so the join is short; the thread must end before the
    // members its handlers use are destroyed.
    io_.stop();
    thread_.join();
  }

  // The constructor binds port 0, so the system picks a free port and only the acceptor knows it.
  [[nodiscard]] std::string address() const {
    return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + "/answer";
  }

 private:
  // Shared by the pending handlers, so the socket and buffer live until the last of them is gone.
  struct Connection {
    explicit Connection(net::io_context& io) : socket(io) {}
    tcp::socket socket;
    net::streambuf request;
  };

  void accept() {
    auto connection = std::make_shared<Connection>(io_);
    acceptor_.async_accept(connection->socket, [this, connection](boost::system::error_code ec) {
      if (ec) return;
      net::async_read_until(connection->socket, connection->request, "\r\n\r\n",
                            [this, connection](boost::system::error_code read_ec, std::size_t) {
                              if (read_ec) return;
                              net::async_write(connection->socket, net::buffer(answer_),
                                               [connection](boost::system::error_code, std::size_t) {
                                                 boost::system::error_code ignored;
                                                 // An answer without a Content-Length ends only when
                                                 // the connection does, so this marks the end of its
                                                 // body.
                                                 connection->socket.shutdown(tcp::socket::shutdown_both, ignored);
                                               });
                            });
      accept();
    });
  }

  std::string answer_;
  net::io_context io_;
  tcp::acceptor acceptor_;
  std::thread thread_;
};

net::awaitable<TransferResult> transfer_over(CurlEngine* engine, TransferRequest request) {
  co_return co_await transfer(*engine, std::move(request));
}

struct CapCase {
  const char* why;
  std::string answer;
  std::size_t cap;
  bool kept;
};

TEST(Transfer, EveryAnswerIsHeldToItsCap) {
  const std::string five = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello";
  const std::string undeclared = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nhello!";
  // The cap is inclusive: "hello" passes at 5 and is refused at 4, "hello!" passes at 6 and is
  // refused at 5.
  const CapCase cases[] = {
      {"a declared body up to the cap", five, 5, true},
      {"a declared body past the cap, refused by its Content-Length", five, 4, false},
      // The body is shorter than declared: only the header can refuse it.
      {"a Content-Length past the cap, before any body byte",
       "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhello", 10, false},
      {"an undeclared body up to the cap", undeclared, 6, true},
      {"an undeclared body cut at the cap", undeclared, 5, false},
      {"a Content-Length past 64 bits",
       "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\nhello", 1 << 20, false},
      {"a refusal answer is capped as well", "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nnot", 2, false},
  };
  async::Runtime runtime;
  const std::unique_ptr<CurlEngine> engine = CurlEngine::create(runtime.executor());
  ASSERT_NE(engine, nullptr);
  for (const CapCase& c : cases) {
    const CannedPeer peer(c.answer);
    TransferRequest request;
    request.address = peer.address();
    request.max_answer_bytes = c.cap;
    // Set but empty, so proxy variables in the environment cannot divert the loopback request.
    request.proxy = "";
    // Shorter than the ten-second wait below, so a stuck transfer comes back as a failed result
    // that names its case.
    request.time_limit = 5s;
    auto done = net::co_spawn(net::make_strand(runtime.executor()), transfer_over(engine.get(), std::move(request)),
                              net::use_future);
    ASSERT_EQ(done.wait_for(10s), std::future_status::ready) << c.why;
    const TransferResult result = done.get();
    EXPECT_TRUE(result.started) << c.why;
    EXPECT_EQ(result.over_cap, !c.kept) << c.why;
    EXPECT_EQ(result.code == CURLE_OK, c.kept) << c.why;
    // The expected body starts 4 bytes past the first blank line's position, just after
    // "\r\n\r\n".
    if (c.kept) EXPECT_EQ(result.body, c.answer.substr(c.answer.find("\r\n\r\n") + 4)) << c.why;
    else EXPECT_TRUE(result.body.empty()) << c.why;
  }
  runtime.join();
}

}  // namespace
}  // namespace zenvaro::session
