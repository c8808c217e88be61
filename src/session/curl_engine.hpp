#pragma once

// libcurl's multi interface driven by Boost.Asio: curl tells us which
// sockets to watch and when its timer is due, Asio waits on them, and every
// transfer of the process shares one multi handle, so connections (and their
// TLS sessions) are kept and reused between requests. No thread is held
// while a transfer runs. All multi-handle work happens on one strand.
//
// A transfer whose waiting task was cancelled stays in the multi handle
// until curl ends it, with its socket and timer waits pending, so an engine
// is destroyed only once the threads of its executor have stopped.

#include <map>
#include <memory>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <curl/curl.h>

#include "support/async/one_shot.hpp"

namespace zenvaro::session {

namespace net = boost::asio;

class CurlEngine {
 public:
  // Nothing when libcurl cannot be initialised (its TLS layer included).
  [[nodiscard]] static std::unique_ptr<CurlEngine> create(net::any_io_executor executor);

  CurlEngine(const CurlEngine&) = delete;
  CurlEngine& operator=(const CurlEngine&) = delete;
  ~CurlEngine();

  // Runs the prepared easy handle to its end and gives curl's result. The
  // shared pointer keeps the handle (and what its options point at) alive
  // until the transfer has left the multi handle.
  [[nodiscard]] net::awaitable<CURLcode> perform(std::shared_ptr<void> owner, CURL* easy);

 private:
  struct Socket {
    Socket(net::strand<net::any_io_executor> strand, curl_socket_t fd, unsigned long generation)
        : descriptor(strand, fd), generation(generation) {}
    net::posix::stream_descriptor descriptor;
    // Tells the waits of this registration from those of an earlier socket
    // that had the same descriptor number.
    unsigned long generation;
    int wanted = CURL_POLL_NONE;
    bool reading = false;
    bool writing = false;
  };
  struct Transfer {
    std::shared_ptr<void> owner;
    async::OneShot<CURLcode> done;
  };

  CurlEngine(net::any_io_executor executor, CURLM* multi);

  void start(const std::shared_ptr<Transfer>& transfer, CURL* easy);
  void watch(curl_socket_t fd, int what);
  void arm(curl_socket_t fd);
  void on_ready(curl_socket_t fd, unsigned long generation, int direction, bool failed);
  void on_timer();
  void socket_action(curl_socket_t fd, int events);
  void finish_done_transfers();
  void forget_socket(curl_socket_t fd);

  static int socket_cb(CURL* easy, curl_socket_t fd, int what, void* engine, void* socket_data);
  static int timer_cb(CURLM* multi, long timeout_ms, void* engine);
  static int close_socket_cb(void* engine, curl_socket_t fd);

  net::strand<net::any_io_executor> strand_;
  CURLM* multi_;
  net::steady_timer timer_;
  std::map<curl_socket_t, std::unique_ptr<Socket>> sockets_;
  unsigned long generations_ = 0;
  std::map<CURL*, std::shared_ptr<Transfer>> transfers_;
  // Guards callbacks posted to the strand against a destroyed engine.
  std::shared_ptr<CurlEngine*> alive_;
};

}  // namespace zenvaro::session
