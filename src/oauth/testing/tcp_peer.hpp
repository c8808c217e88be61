#pragma once

// A plain blocking TCP client for the listener's tests: it plays the browser
// (or a misbehaving peer) over a real socket, with a bound on every wait so
// a listener that never answers fails the test instead of hanging it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace zenvaro::oauth::testing {

class TcpPeer {
 public:
  // Connects to 127.0.0.1:`port`, from `source` (an IPv4 address of this
  // machine) when one is given.
  explicit TcpPeer(std::uint16_t port, const std::optional<std::string>& source = std::nullopt)
      : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (fd_ < 0) throw_errno("socket");
    if (source) {
      sockaddr_in from = address(*source, 0);
      if (::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) throw_errno("bind");
    }
    sockaddr_in to = address("127.0.0.1", port);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) throw_errno("connect");
  }
  TcpPeer(const TcpPeer&) = delete;
  TcpPeer& operator=(const TcpPeer&) = delete;
  ~TcpPeer() { ::close(fd_); }

  // True when a connection to 127.0.0.1:`port` is refused.
  static bool refused(std::uint16_t port) {
    try {
      const TcpPeer peer(port);
      return false;
    } catch (const std::system_error& e) {
      return e.code().value() == ECONNREFUSED;
    }
  }

  void send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent < 0) throw_errno("send");
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
  }

  // Ends this side's sending; the listener reads that as the end of the request.
  void end_sending() {
    if (::shutdown(fd_, SHUT_WR) != 0) throw_errno("shutdown");
  }

  struct Received {
    std::string bytes;
    bool closed = false;  // the listener closed (an orderly end or a reset)
  };

  // Everything that arrives until the listener closes, or until `limit` passes.
  Received receive_all(std::chrono::milliseconds limit) {
    Received received;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !readable_within(left)) return received;
      char buffer[4096];
      const ssize_t count = ::recv(fd_, buffer, sizeof buffer, 0);
      if (count < 0 && errno == ECONNRESET) {
        received.closed = true;
        return received;
      }
      if (count < 0) throw_errno("recv");
      if (count == 0) {
        received.closed = true;
        return received;
      }
      received.bytes.append(buffer, static_cast<std::size_t>(count));
    }
  }

  // True while the listener has neither sent anything nor closed.
  [[nodiscard]] bool silent_and_open() { return !readable_within(std::chrono::milliseconds(0)); }

 private:
  static sockaddr_in address(const std::string& ip, std::uint16_t port) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(port);
    if (::inet_pton(AF_INET, ip.c_str(), &result.sin_addr) != 1) throw std::invalid_argument("not an IPv4 address: " + ip);
    return result;
  }

  [[noreturn]] static void throw_errno(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

  bool readable_within(std::chrono::milliseconds limit) {
    pollfd entry{fd_, POLLIN, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(limit.count()));
    if (ready < 0) throw_errno("poll");
    return ready > 0;
  }

  int fd_;
};

}  // namespace zenvaro::oauth::testing
