#include "servers.hpp"

#include "site.hpp"

namespace zenvaro::devservice {
namespace {

// A browser keeps several idle connections open and each holds a worker
// until it times out, so the service side needs more workers than cores.
constexpr std::size_t service_workers = 32;
constexpr std::size_t control_workers = 8;

// Headers and body go out in separate writes; with Nagle's algorithm on,
// the second waits for the peer's delayed ACK, about 40 ms per answer.
void prepare(httplib::Server& server, Service& service) {
  server.set_tcp_nodelay(true);
  // Browsers reuse a connection for many requests; a fresh TLS handshake
  // every five requests (the library's default) would slow page loads.
  server.set_keep_alive_max_count(100);
  server.new_task_queue = [] { return new httplib::ThreadPool(service_workers); };
  server.set_payload_max_length(16u << 20);
  mount_service(server, service);
}

}  // namespace

std::unique_ptr<httplib::Server> make_https_server(Service& service, const std::filesystem::path& cert,
                                                   const std::filesystem::path& key) {
  auto server = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
  if (!server->is_valid()) {
    return nullptr;
  }
  prepare(*server, service);
  return server;
}

std::unique_ptr<httplib::Server> make_plain_server(Service& service) {
  auto server = std::make_unique<httplib::Server>();
  prepare(*server, service);
  return server;
}

std::unique_ptr<httplib::Server> make_control_server(Service& service, ListenSwitch listen_switch) {
  auto server = std::make_unique<httplib::Server>();
  server->set_tcp_nodelay(true);
  server->new_task_queue = [] { return new httplib::ThreadPool(control_workers); };
  server->set_payload_max_length(128u << 20);
  mount_control(*server, service, std::move(listen_switch));
  return server;
}

}  // namespace zenvaro::devservice
