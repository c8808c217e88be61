/*
 * Provides what the service tests run on: a clock that can be moved, temporary folders, a
 * certificate, a free port and a whole service on loopback. LiveService ties these together: its
 * folder and clock feed the service, and the service feeds a site listener and a control listener.
 * The clients it hands out point at the ports those listeners were given. A folder or listener
 * that cannot be set up aborts the test process.
 */
#include "test_support.hpp"

#include <cstdlib>
#include <system_error>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "process.hpp"
#include "servers.hpp"

namespace zenvaro::devservice::testing {

// The returned function holds its own share of the offset, so clocks handed out earlier see later
// advance() calls and may outlive this object. Real time keeps running underneath; the offset is
// added to it.
Clock ManualClock::clock() const {
  return [offset = offset_ms_] {
    return std::chrono::system_clock::now() + std::chrono::milliseconds(offset->load());
  };
}

// Steps add up: two calls of 500 ms put the clock 1000 ms ahead.
void ManualClock::advance(std::chrono::milliseconds step) { offset_ms_->fetch_add(step.count()); }

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "devservice-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so it needs the writable buffer, and pattern then
  // holds the real folder name.
  if (mkdtemp(pattern.data()) == nullptr) {
    std::abort();
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

bool make_test_certificate(const std::filesystem::path& dir) {
  const auto made = run_program({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                 "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1", "-subj", "/CN=zenvaro.test",
                                 "-addext", "subjectAltName=DNS:zenvaro.test,DNS:www.zenvaro.test,IP:127.0.0.1",
                                 "-keyout", (dir / "key.pem").string(), "-out", (dir / "cert.pem").string()});
  return made.ok() && made.value().exit_code == 0;
}

int free_loopback_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  // The port stays 0 from the initialiser, which makes bind pick a free one; getsockname then
  // reads it back. If either call fails, 0 is returned.
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

ServiceConfig LiveService::with_defaults(ServiceConfig config) {
  if (config.host.empty()) {
    config.host = test_host;
  }
  return config;
}

LiveService::LiveService(ServiceConfig config)
    : service_(
          [&] {
            // The service is built after state_ and clock_ and before both listeners, as the
            // members are declared. Keep that order: the service needs the first two, and the
            // listeners' callbacks use the service.
            ServiceConfig c = with_defaults(std::move(config));
            if (c.state_dir.empty()) {
              c.state_dir = state_.path();
            }
            return c;
          }(),
          clock_.clock()),
      site_([this] { return make_plain_server(service_); }, "127.0.0.1", 0),
      control_(
          [this] {
            // The plain-HTTP test service has no certificate to switch.
            return make_control_server(service_, [this](DownMode mode) {
              if (mode == DownMode::untrusted) {
                return false;
              }
              // Refusing connections means having no listener on the port, so refuse stops the
              // site and the remaining modes need it started. The control listener is separate and
              // stays reachable to switch back.
              if (mode != DownMode::refuse) {
                return site_.start();
              }
              site_.stop();
              return true;
            });
          },
          "127.0.0.1", 0) {
  if (!site_.start() || !control_.start()) {
    std::abort();
  }
}

std::unique_ptr<httplib::Client> LiveService::site() const {
  auto client = std::make_unique<httplib::Client>("127.0.0.1", site_.port());
  client->set_default_headers({{"Host", test_host}});
  client->set_read_timeout(std::chrono::seconds(30));
  return client;
}

std::unique_ptr<httplib::Client> LiveService::control() const {
  auto client = std::make_unique<httplib::Client>("127.0.0.1", control_.port());
  client->set_read_timeout(std::chrono::seconds(30));
  return client;
}

LiveService::Answer LiveService::control_call(const std::string& method, const std::string& path,
                                              const std::string& body) const {
  auto client = control();
  // A method other than GET, DELETE or PATCH is sent as POST. The body is dropped for GET and
  // DELETE.
  httplib::Result result = method == "GET"      ? client->Get(path)
                           : method == "DELETE" ? client->Delete(path)
                           : method == "PATCH"  ? client->Patch(path, body, "application/json")
                                                : client->Post(path, body, "application/json");
  // With no response at all the answer has status 0 and a null body, so a status check in the test
  // fails cleanly.
  if (!result) {
    return {};
  }
  // Parsing with exceptions off turns a body that is not JSON into a discarded value instead of a
  // throw.
  Answer answer{result->status, nlohmann::json::parse(result->body, nullptr, false)};
  return answer;
}

}  // namespace zenvaro::devservice::testing
