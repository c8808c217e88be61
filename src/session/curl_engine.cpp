#include "session/curl_engine.hpp"

#include <unistd.h>

#include <boost/asio/post.hpp>

#include "support/descriptors/close_on_exec.hpp"

namespace zenvaro::session {

std::unique_ptr<CurlEngine> CurlEngine::create(net::any_io_executor executor) {
  // Requests go to https only, so a libcurl without a TLS layer is no client.
  const curl_version_info_data* version = curl_version_info(CURLVERSION_NOW);
  if (version == nullptr || (version->features & CURL_VERSION_SSL) == 0) return nullptr;
  // curl opens the multi handle's wake-up socket pair without close-on-exec.
  CURLM* multi = descriptors::closing_on_exec(&curl_multi_init);
  if (multi == nullptr) return nullptr;
  return std::unique_ptr<CurlEngine>(new CurlEngine(std::move(executor), multi));
}

CurlEngine::CurlEngine(net::any_io_executor executor, CURLM* multi)
    : strand_(net::make_strand(std::move(executor))),
      multi_(multi),
      timer_(strand_),
      alive_(std::make_shared<CurlEngine*>(this)) {
  curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CurlEngine::socket_cb);
  curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
  curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &CurlEngine::timer_cb);
  curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
}

CurlEngine::~CurlEngine() {
  alive_.reset();
  timer_.cancel();
  for (const auto& [easy, transfer] : transfers_) curl_multi_remove_handle(multi_, easy);
  transfers_.clear();
  // Closes the cached connections through close_socket_cb.
  curl_multi_cleanup(multi_);
  for (auto& [fd, socket] : sockets_) socket->descriptor.release();
}

net::awaitable<CURLcode> CurlEngine::perform(std::shared_ptr<void> owner, CURL* easy) {
  // The engine closes the sockets it watches itself, so that a descriptor
  // is never closed behind the reactor's back.
  curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &CurlEngine::close_socket_cb);
  curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
  auto transfer = std::make_shared<Transfer>();
  transfer->owner = std::move(owner);
  async::OneShot<CURLcode> done = transfer->done;
  std::weak_ptr<CurlEngine*> weak = alive_;
  net::post(strand_, [weak, transfer, easy] {
    if (const auto engine = weak.lock()) (*engine)->start(transfer, easy);
  });
  co_return co_await done.wait();
}

void CurlEngine::start(const std::shared_ptr<Transfer>& transfer, CURL* easy) {
  transfers_[easy] = transfer;
  if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
    transfers_.erase(easy);
    transfer->done.fire(CURLE_FAILED_INIT);
  }
}

int CurlEngine::socket_cb(CURL*, curl_socket_t fd, int what, void* engine, void*) {
  static_cast<CurlEngine*>(engine)->watch(fd, what);
  return 0;
}

int CurlEngine::timer_cb(CURLM*, long timeout_ms, void* engine) {
  auto* self = static_cast<CurlEngine*>(engine);
  if (timeout_ms < 0) {
    self->timer_.cancel();
    return 0;
  }
  // Even a timeout of 0 goes through the timer: curl must not be re-entered
  // from inside its own callback.
  self->timer_.expires_after(std::chrono::milliseconds(timeout_ms));
  std::weak_ptr<CurlEngine*> weak = self->alive_;
  self->timer_.async_wait([weak](boost::system::error_code ec) {
    if (ec == net::error::operation_aborted) return;
    if (const auto alive = weak.lock()) (*alive)->on_timer();
  });
  return 0;
}

int CurlEngine::close_socket_cb(void* engine, curl_socket_t fd) {
  static_cast<CurlEngine*>(engine)->forget_socket(fd);
  return ::close(fd);
}

void CurlEngine::watch(curl_socket_t fd, int what) {
  if (what == CURL_POLL_REMOVE) {
    forget_socket(fd);
    return;
  }
  // curl closes some descriptors without telling (its resolver's wake-up
  // pair), so a number it reports again may name a new socket that the
  // reactor has never seen: every report renews the registration.
  forget_socket(fd);
  auto socket = std::make_unique<Socket>(strand_, fd, ++generations_);
  socket->wanted = what;
  sockets_.emplace(fd, std::move(socket));
  arm(fd);
}

void CurlEngine::arm(curl_socket_t fd) {
  const auto found = sockets_.find(fd);
  if (found == sockets_.end()) return;
  Socket& socket = *found->second;
  std::weak_ptr<CurlEngine*> weak = alive_;
  const unsigned long generation = socket.generation;
  if ((socket.wanted & CURL_POLL_IN) != 0 && !socket.reading) {
    socket.reading = true;
    socket.descriptor.async_wait(net::posix::stream_descriptor::wait_read,
                                 [weak, fd, generation](boost::system::error_code ec) {
      if (ec == net::error::operation_aborted) return;
      if (const auto alive = weak.lock()) (*alive)->on_ready(fd, generation, CURL_CSELECT_IN, ec.failed());
    });
  }
  if ((socket.wanted & CURL_POLL_OUT) != 0 && !socket.writing) {
    socket.writing = true;
    socket.descriptor.async_wait(net::posix::stream_descriptor::wait_write,
                                 [weak, fd, generation](boost::system::error_code ec) {
      if (ec == net::error::operation_aborted) return;
      if (const auto alive = weak.lock()) (*alive)->on_ready(fd, generation, CURL_CSELECT_OUT, ec.failed());
    });
  }
}

void CurlEngine::on_ready(curl_socket_t fd, unsigned long generation, int direction, bool failed) {
  const auto found = sockets_.find(fd);
  // A wait of a registration that has since been renewed or dropped: the
  // current registration (if any) has waits of its own.
  if (found == sockets_.end() || found->second->generation != generation) return;
  (direction == CURL_CSELECT_IN ? found->second->reading : found->second->writing) = false;
  socket_action(fd, failed ? direction | CURL_CSELECT_ERR : direction);
  // Still wanted after curl's turn: wait again.
  arm(fd);
}

void CurlEngine::on_timer() { socket_action(CURL_SOCKET_TIMEOUT, 0); }

void CurlEngine::socket_action(curl_socket_t fd, int events) {
  int running = 0;
  curl_multi_socket_action(multi_, fd, events, &running);
  finish_done_transfers();
}

void CurlEngine::finish_done_transfers() {
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    CURL* easy = message->easy_handle;
    const CURLcode result = message->data.result;
    curl_multi_remove_handle(multi_, easy);
    const auto found = transfers_.find(easy);
    if (found == transfers_.end()) continue;
    const std::shared_ptr<Transfer> transfer = found->second;
    transfers_.erase(found);
    transfer->done.fire(result);
  }
}

void CurlEngine::forget_socket(curl_socket_t fd) {
  const auto found = sockets_.find(fd);
  if (found == sockets_.end()) return;
  // Stops the reactor watching the descriptor without closing it; pending
  // waits end as aborted.
  found->second->descriptor.release();
  sockets_.erase(found);
}

}  // namespace zenvaro::session
