#include "oauth/loopback_listener.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "oauth/testing/listener_fixture.hpp"
#include "oauth/testing/tcp_peer.hpp"

namespace zenvaro::oauth {
namespace {

using namespace std::chrono_literals;
using testing::TcpPeer;

class Listener : public testing::ListenerFixture {
 protected:
  explicit Listener(std::chrono::milliseconds head_time_limit = request_head_time_limit)
      : ListenerFixture(head_time_limit) {}

  std::string callback_request(const std::string& code) {
    return "GET /oauth/callback?state=" + std::string(testing::waiting_state) + "&code=" + code + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  }

  // Sends a callback with `code` and tells whether it was answered as a signed-in page.
  bool signed_in_by(const std::string& code) {
    TcpPeer peer(port_);
    peer.send(callback_request(code));
    const TcpPeer::Received received = peer.receive_all(5s);
    return received.closed && received.bytes.starts_with("HTTP/1.1 200 OK\r\n") &&
           received.bytes.find("<h1>Signed in to Zenvaro</h1>") != std::string::npos;
  }

  void expect_next_code(const std::string& code) {
    const testing::Taken taken = next_outcome();
    ASSERT_FALSE(taken.waited_out) << "no outcome arrived";
    EXPECT_EQ(taken.outcome, std::optional<CallbackOutcome>(CallbackCode{code}));
  }

  void expect_no_more_outcomes() {
    const testing::Taken taken = next_outcome();
    EXPECT_FALSE(taken.waited_out);
    EXPECT_FALSE(taken.outcome.has_value());
  }
};

// An IPv4 address of this machine outside 127.0.0.0/8, if it has one.
std::optional<std::string> non_loopback_address() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return std::nullopt;
  std::optional<std::string> found;
  for (const ifaddrs* entry = list; entry != nullptr && !found; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    if ((ntohl(address->sin_addr.s_addr) >> 24) == 127) continue;
    char text[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr) found = text;
  }
  ::freeifaddrs(list);
  return found;
}

// A listener whose limit for the request head is short enough to wait out.
class ListenerWithShortHeadLimit : public Listener {
 protected:
  static constexpr std::chrono::milliseconds head_limit{1500};
  ListenerWithShortHeadLimit() : Listener(head_limit) {}
};

// One silent peer holds up nobody: a callback on another connection is
// answered while it waits, and it is dropped unanswered once the limit for
// its head has passed, not before.
TEST_F(ListenerWithShortHeadLimit, SilentPeerIsClosedAtTheLimitWithoutHoldingUpOthers) {
  const auto connected = std::chrono::steady_clock::now();
  TcpPeer silent(port_);
  ASSERT_TRUE(signed_in_by("abc"));
  expect_next_code("abc");
  EXPECT_TRUE(silent.silent_and_open());

  const TcpPeer::Received received = silent.receive_all(head_limit * 4);
  const auto waited = std::chrono::steady_clock::now() - connected;
  EXPECT_TRUE(received.closed);
  EXPECT_EQ(received.bytes, "");
  EXPECT_GE(waited, head_limit);
}

// The listener sits on 127.0.0.1, but a local program can still connect
// there from another of the machine's addresses: such a peer is closed
// unanswered and its callback counts for nothing.
TEST_F(Listener, PeerOutsideLoopbackIsClosedUnanswered) {
  const std::optional<std::string> source = non_loopback_address();
  if (!source) GTEST_SKIP() << "this machine has no IPv4 address outside 127.0.0.0/8";
  TcpPeer outsider(port_, source);
  outsider.send(callback_request("from-outside"));
  const TcpPeer::Received received = outsider.receive_all(5s);
  EXPECT_TRUE(received.closed);
  EXPECT_EQ(received.bytes, "");

  ASSERT_TRUE(signed_in_by("from-loopback"));
  expect_next_code("from-loopback");
}

// Stopping closes the listening socket at once; a connection already taken
// over still gets its answer, and its outcome is dropped.
TEST_F(Listener, StopRefusesNewPeersAndFinishesTakenOnes) {
  TcpPeer early(port_);
  early.send("GET /oauth/callback?state=" + std::string(testing::waiting_state) + "&code=late HTTP/1.1\r\n");
  // Connections are taken over in order, so the early one has been once this one is answered.
  TcpPeer favicon(port_);
  favicon.send("GET /favicon.ico HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(favicon.receive_all(5s).closed);

  const testing::LoopEnd end = stop_listener();
  EXPECT_TRUE(end.stopped);
  EXPECT_TRUE(TcpPeer::refused(port_));

  early.send("\r\n");
  const TcpPeer::Received received = early.receive_all(5s);
  EXPECT_TRUE(received.closed);
  EXPECT_TRUE(received.bytes.starts_with("HTTP/1.1 200 OK\r\n")) << received.bytes.substr(0, 40);
  expect_no_more_outcomes();
}

// Four outcomes wait in the queue; a fifth waits for room and comes too.
// Outcomes of different connections may come in either order.
TEST_F(Listener, OutcomesBeyondTheQueueWaitForRoom) {
  const std::vector<std::string> codes = {"c1", "c2", "c3", "c4", "c5"};
  for (const std::string& code : codes) ASSERT_TRUE(signed_in_by(code));
  std::vector<std::string> taken;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const testing::Taken next = next_outcome();
    ASSERT_FALSE(next.waited_out);
    ASSERT_TRUE(next.outcome.has_value());
    taken.push_back(std::get<CallbackCode>(*next.outcome).code);
  }
  EXPECT_THAT(taken, ::testing::UnorderedElementsAreArray(codes));
  EXPECT_TRUE(next_outcome(100ms).waited_out);
}

// How the accept loop ended. Set with nothing but an atomic store, since it
// happens while the process has no file descriptor to spare (checks of the
// sanitizers that need one would fail there).
struct AcceptLoopEnd {
  boost::system::error_code failure;
  std::atomic<bool> ended{false};
};

net::awaitable<void> run_accept_loop(LoopbackListener* listener, AcceptLoopEnd* end) {
  end->failure = co_await listener->accept_loop(std::string(testing::waiting_state), std::string(testing::waiting_issuer));
  end->ended.store(true);
}

bool wait_for(const std::atomic<bool>& flag, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!flag.load()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// A failure to take a connection over that is not about that one connection
// (here: the process is out of file descriptors) ends the loop with it.
TEST(LoopbackListenerAcceptLoop, EndsWithAnAcceptFailure) {
  async::testing::Failures failures;
  async::Runtime runtime;
  async::TaskGroup connections(runtime.executor(), failures.handler());
  LoopbackListener listener(connections);
  const auto port = listener.start();
  ASSERT_TRUE(port);
  // Waits in the backlog until the loop runs.
  TcpPeer peer(*port);

  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  // Every descriptor below the lowest free one is in use: with that as the
  // limit, the next accept has no descriptor to take.
  const int lowest_free = ::dup(0);
  ASSERT_GE(lowest_free, 0);
  ::close(lowest_free);
  rlimit exhausted = limit;
  exhausted.rlim_cur = static_cast<rlim_t>(lowest_free);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &exhausted), 0);

  AcceptLoopEnd end;
  auto looping = run_accept_loop(&listener, &end);
  runtime.spawn(std::move(looping), failures.handler());
  const bool ended_in_time = wait_for(end.ended, 5s);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
  // A loop still running must not outlive the listener or `end`.
  if (!ended_in_time) runtime.join();

  ASSERT_TRUE(ended_in_time);
  EXPECT_EQ(end.failure, boost::system::error_code(EMFILE, boost::system::system_category()));
  EXPECT_TRUE(failures.messages().empty());
}

}  // namespace
}  // namespace zenvaro::oauth
