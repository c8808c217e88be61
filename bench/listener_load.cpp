// The sign-in's loopback listener under load: many connections that send
// nothing and many that send junk, while the real callback arrives. Prints
// how long the callback took to be answered and delivered, the listener
// process's descriptors and memory, and when the silent connections were
// closed. Exits non-zero when the callback was not delivered or a silent
// connection was never closed; the times are printed, not judged.
//
//   listener_load [silent] [junk]        defaults 500 and 200
//
// The peers run in a child process, so the figures are the listener's own.

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_future.hpp>

#include "oauth/loopback_listener.hpp"
#include "oauth/testing/tcp_peer.hpp"
#include "support/async/runtime.hpp"
#include "support/async/task_group.hpp"

namespace {

namespace net = boost::asio;
using namespace std::chrono_literals;
using zenvaro::oauth::testing::TcpPeer;
using Clock = std::chrono::steady_clock;

constexpr char expected_state[] = "load-test-state";
constexpr char issuer[] = "https://zenvaro.test";

// Child and parent stamps are subtracted from each other later. This works because the steady
// clock counts from a point common to the whole machine on Linux, not from each process's start.
long long now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

double ms_between(long long from_ns, long long to_ns) { return static_cast<double>(to_ns - from_ns) / 1e6; }

// Iterating the directory opens a descriptor of its own, which is counted too. Every reading
// carries that same extra one, so differences between readings are not affected.
std::size_t open_descriptors() {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    static_cast<void>(entry);
    ++count;
  }
  return count;
}

// The resident set in KiB, from /proc/self/status.
long resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The 6 skips "VmRSS:"; strtol then passes over the blanks and stops before the unit, so
    // "VmRSS:   20480 kB" gives 20480. Without such a line the function returns 0.
    if (line.starts_with("VmRSS:")) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

// Picks one of three kinds of junk by index: random bytes, a request head without its closing
// blank line, or a request line cut short. The default 200 junk peers get 67, 67 and 66 of them.
std::string junk(std::size_t index, std::mt19937& random) {
  switch (index % 3) {
    case 0: {
      std::string bytes(4096, '\0');
      for (char& byte : bytes) byte = static_cast<char>(random());
      return bytes;
    }
    case 1: {  // a head of 9 KiB that never ends
      std::string head = "GET /oauth/callback?state=x HTTP/1.1\r\nHost: 127.0.0.1\r\n";
      while (head.size() < 9 * 1024) head += "X-Padding: " + std::string(100, 'a') + "\r\n";
      return head;
    }
    default:
      return "GET /oauth/cal";
  }
}

// The peers: silent ones, junk ones, then the callback. Reports one line
// per figure on `out`.
int run_peers(std::uint16_t port, int silent_count, int junk_count, int out) {
  std::ostringstream report;
  // The peers are kept in vectors until the function returns, so that the silent and junk
  // connections stay held while the callback is sent and timed.
  std::vector<std::unique_ptr<TcpPeer>> silent;
  std::vector<long long> connected_at;
  for (int i = 0; i < silent_count; ++i) {
    silent.push_back(std::make_unique<TcpPeer>(port));
    connected_at.push_back(now_ns());
  }
  // The fixed seed makes every run send the same random bytes, so runs can be compared.
  std::mt19937 random(20261214);
  std::vector<std::unique_ptr<TcpPeer>> junk_peers;
  for (int i = 0; i < junk_count; ++i) {
    junk_peers.push_back(std::make_unique<TcpPeer>(port));
    try {
      junk_peers.back()->send(junk(static_cast<std::size_t>(i), random));
    } catch (const std::system_error&) {
      // The listener may close a junk peer while it still sends; that is its answer.
    }
  }

  // The callback connects last, when all the silent and junk peers have been created, so it meets
  // the listener under full load.
  TcpPeer callback(port);
  // Stamped before sending, so the printed delay includes the send itself.
  report << "sent " << now_ns() << "\n";
  callback.send("GET /oauth/callback?state=" + std::string(expected_state) +
                "&code=load-code HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  const TcpPeer::Received answer = callback.receive_all(10s);
  // Both the status line and the page's text must match; a 200 answer with another page does not
  // count as signed in.
  const bool signed_in = answer.bytes.starts_with("HTTP/1.1 200 OK\r\n") &&
                         answer.bytes.find("Signed in to Zenvaro") != std::string::npos;
  report << "answered " << now_ns() << " " << (signed_in ? 1 : 0) << "\n";

  // Every silent peer should be closed at its deadline.
  std::vector<double> closed_after_ms;
  // The limit runs from the end of the callback exchange, not from connecting. Peers still open
  // when it passes are missing from the count, and the parent then exits non-zero.
  const auto give_up = Clock::now() + 20s;
  std::vector<bool> closed(silent.size(), false);
  while (closed_after_ms.size() < silent.size() && Clock::now() < give_up) {
    for (std::size_t i = 0; i < silent.size(); ++i) {
      // A peer already recorded is skipped before it is probed again, so each one adds a single
      // time to the list.
      if (closed[i] || silent[i]->silent_and_open()) continue;
      closed[i] = true;
      // The time is taken when a pass notices the closing, so it can be late by the 5 ms pause and
      // the length of a pass.
      closed_after_ms.push_back(ms_between(connected_at[i], now_ns()));
    }
    std::this_thread::sleep_for(5ms);
  }
  std::sort(closed_after_ms.begin(), closed_after_ms.end());
  report << "closed " << closed_after_ms.size() << " "
         << (closed_after_ms.empty() ? 0.0 : closed_after_ms.front()) << " "
         << (closed_after_ms.empty() ? 0.0 : closed_after_ms.back()) << "\n";
  const std::string text = report.str();
  // The result becomes the child's exit status, so a report that was not written whole fails the
  // run.
  return ::write(out, text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1;
}

// The coroutine keeps only the pointer, so the listener must outlive it. The same holds for
// accept_all.
net::awaitable<std::optional<zenvaro::oauth::CallbackOutcome>> take_outcome(zenvaro::oauth::LoopbackListener* listener) {
  co_return co_await listener->next_outcome();
}

net::awaitable<void> accept_all(zenvaro::oauth::LoopbackListener* listener) {
  static_cast<void>(co_await listener->accept_loop(expected_state, issuer));
}

}  // namespace

int main(int argc, char** argv) {
  const int silent_count = argc > 1 ? std::atoi(argv[1]) : 500;
  const int junk_count = argc > 2 ? std::atoi(argv[2]) : 200;
  // The first pipe carries the port from parent to child, the second the report from child to
  // parent.
  int port_pipe[2];
  int report_pipe[2];
  if (::pipe(port_pipe) != 0 || ::pipe(report_pipe) != 0) return 2;

  // The child starts before any thread does.
  const pid_t child = ::fork();
  if (child < 0) return 2;
  if (child == 0) {
    ::close(port_pipe[1]);
    ::close(report_pipe[0]);
    std::uint16_t port = 0;
    // Blocks until the parent has a listening port. The child has closed its own writing end, so
    // if the parent gives up early the read meets end of file and the child exits with 2.
    if (::read(port_pipe[0], &port, sizeof port) != sizeof port) ::_exit(2);
    ::_exit(run_peers(port, silent_count, junk_count, report_pipe[1]));
  }
  ::close(port_pipe[0]);
  ::close(report_pipe[1]);

  zenvaro::async::Runtime runtime;
  zenvaro::async::TaskGroup connections(runtime.executor(), zenvaro::async::report_to_stderr("a connection"));
  zenvaro::oauth::LoopbackListener listener(connections);
  const auto port = listener.start();
  if (!port) return 2;
  // The baseline is taken after the listener has started but before the child learns the port, so
  // it includes the listening socket and none of the peers.
  const std::size_t descriptors_before = open_descriptors();
  const long memory_before = resident_kib();
  net::co_spawn(net::make_strand(runtime.executor()), accept_all(&listener), net::detached);
  auto delivered = net::co_spawn(net::make_strand(runtime.executor()), take_outcome(&listener), net::use_future);
  // Sending the port releases the child. Both coroutines have been spawned by then, so connections
  // find them already scheduled.
  if (::write(port_pipe[1], &*port, sizeof *port) != sizeof *port) return 2;

  std::size_t descriptors_peak = descriptors_before;
  long memory_peak = memory_before;
  long long delivered_at = 0;
  bool code_delivered = false;
  int status = 0;
  // With WNOHANG, waitpid answers 0 while the child still runs, so this loop samples about once a
  // millisecond until the child ends. Peaks shorter than that can be missed.
  while (::waitpid(child, &status, WNOHANG) == 0) {
    descriptors_peak = std::max(descriptors_peak, open_descriptors());
    memory_peak = std::max(memory_peak, resident_kib());
    // A zero delivered_at also means the result has not been taken yet; get() may be called only
    // once on a future.
    if (delivered_at == 0 && delivered.wait_for(0s) == std::future_status::ready) {
      delivered_at = now_ns();
      const auto outcome = delivered.get();
      code_delivered = outcome && std::holds_alternative<zenvaro::oauth::CallbackCode>(*outcome) &&
                       std::get<zenvaro::oauth::CallbackCode>(*outcome).code == "load-code";
    }
    std::this_thread::sleep_for(1ms);
  }
  // The child's exit has closed its sockets; the pause gives the listener time to release its side
  // before the "after" figures are read.
  std::this_thread::sleep_for(200ms);
  const std::size_t descriptors_after = open_descriptors();
  const long memory_after = resident_kib();
  listener.stop();
  connections.stop();
  runtime.join();

  std::string report;
  char buffer[512];
  // Reading ends at end of file, which comes because the child is gone and the parent closed its
  // own copy of the writing end. The report is three short lines, so it fits the pipe and the
  // child could finish without a reader.
  for (ssize_t n; (n = ::read(report_pipe[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<std::size_t>(n));
  std::istringstream lines(report);
  std::string word;
  long long sent_at = 0, answered_at = 0;
  int signed_in = 0;
  std::size_t closed = 0;
  double closed_first = 0, closed_last = 0;
  // Each figure is found by its leading word. A line that never came leaves its zeros, which fail
  // the check at the end.
  while (lines >> word) {
    if (word == "sent") lines >> sent_at;
    if (word == "answered") lines >> answered_at >> signed_in;
    if (word == "closed") lines >> closed >> closed_first >> closed_last;
  }

  std::printf("loopback listener: %d silent and %d junk connections, then the callback\n", silent_count, junk_count);
  std::printf("  callback answered       %s after %.1f ms\n", signed_in ? "signed in" : "NOT signed in",
              ms_between(sent_at, answered_at));
  std::printf("  code delivered          %s after %.1f ms\n", code_delivered ? "yes" : "NO",
              delivered_at ? ms_between(sent_at, delivered_at) : 0.0);
  std::printf("  silent closed           %zu of %d, %.2f s to %.2f s after connecting\n", closed, silent_count,
              closed_first / 1000, closed_last / 1000);
  std::printf("  descriptors             %zu before, %zu peak, %zu after\n", descriptors_before, descriptors_peak,
              descriptors_after);
  std::printf("  resident memory         %.1f MiB before, %.1f MiB peak, %.1f MiB after\n", memory_before / 1024.0,
              memory_peak / 1024.0, memory_after / 1024.0);
  // Also needs a normal exit of the child and the signed-in page, not just the delivered code and
  // the closed connections.
  const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && signed_in && code_delivered &&
                  closed == static_cast<std::size_t>(silent_count);
  return ok ? 0 : 1;
}
