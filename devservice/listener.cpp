#include "listener.hpp"

#include <chrono>

namespace zenvaro::devservice {

Listener::Listener(Factory factory, std::string address, int port)
    : factory_(std::move(factory)), address_(std::move(address)), port_(port) {}

Listener::~Listener() { stop(); }

bool Listener::start() {
  const std::lock_guard lock(mutex_);
  if (server_) {
    return true;
  }
  std::unique_ptr<httplib::Server> server = factory_();
  if (!server || !server->is_valid()) {
    return false;
  }
  if (port_ == 0) {
    const int chosen = server->bind_to_any_port(address_);
    if (chosen <= 0) {
      return false;
    }
    port_ = chosen;
  } else if (!server->bind_to_port(address_, port_)) {
    return false;
  }
  httplib::Server* raw = server.get();
  thread_ = std::thread([raw] { raw->listen_after_bind(); });
  // A server that is stopped before its loop has begun would never notice,
  // so start() returns only once the loop runs.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!raw->is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!raw->is_running()) {
    // The loop never began, so the thread has already ended.
    thread_.join();
    return false;
  }
  server_ = std::move(server);
  return true;
}

void Listener::stop() {
  const std::lock_guard lock(mutex_);
  if (!server_) {
    return;
  }
  server_->stop();
  thread_.join();
  server_.reset();
}

int Listener::port() const {
  const std::lock_guard lock(mutex_);
  return port_;
}

}  // namespace zenvaro::devservice
