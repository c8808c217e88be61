#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <httplib.h>

namespace zenvaro::devservice {

// One listening server that can be closed and opened again on the same
// address, so "service down" can really refuse connections. Each opening
// gets a fresh server from the factory.
class Listener {
 public:
  // Gives a ready server with its routes mounted, or nullptr (for example a
  // certificate that does not load).
  using Factory = std::function<std::unique_ptr<httplib::Server>()>;

  Listener(Factory factory, std::string address, int port);
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // Binds and starts serving; true when listening (also when it already was).
  // A port of 0 is chosen by the system at the first start and kept afterwards.
  [[nodiscard]] bool start();
  // Closes the listening socket and waits for requests in progress.
  void stop();

  [[nodiscard]] int port() const;

 private:
  Factory factory_;
  std::string address_;
  mutable std::mutex mutex_;
  int port_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
};

}  // namespace zenvaro::devservice
