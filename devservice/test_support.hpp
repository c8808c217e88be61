#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "clock.hpp"
#include "listener.hpp"
#include "service.hpp"

namespace zenvaro::devservice::testing {

inline constexpr const char* test_host = "zenvaro.test";

// The verifier and challenge of RFC 7636 appendix B.
inline constexpr const char* rfc_verifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
inline constexpr const char* rfc_challenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";

// A clock that tests move forward by hand.
class ManualClock {
 public:
  [[nodiscard]] Clock clock() const;
  void advance(std::chrono::milliseconds step);

 private:
  std::shared_ptr<std::atomic<std::int64_t>> offset_ms_ = std::make_shared<std::atomic<std::int64_t>>(0);
};

// A private temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A self-signed certificate for zenvaro.test, www.zenvaro.test and
// 127.0.0.1, made with the openssl tool: dir/cert.pem and dir/key.pem.
[[nodiscard]] bool make_test_certificate(const std::filesystem::path& dir);

// A loopback port that was free a moment ago.
[[nodiscard]] int free_loopback_port();

// The service's routes on plain HTTP and its control API, both on loopback
// ports the system chose.
class LiveService {
 public:
  explicit LiveService(ServiceConfig config = {});

  [[nodiscard]] Service& service() { return service_; }
  // A client whose requests carry "Host: zenvaro.test".
  [[nodiscard]] std::unique_ptr<httplib::Client> site() const;
  [[nodiscard]] std::unique_ptr<httplib::Client> control() const;
  [[nodiscard]] int site_port() const { return site_.port(); }

  // A control request with a JSON body; the answer's status and parsed body.
  struct Answer {
    int status = 0;
    nlohmann::json body;
  };
  Answer control_call(const std::string& method, const std::string& path, const std::string& body = "") const;

 private:
  static ServiceConfig with_defaults(ServiceConfig config);

  TempDir state_;
  ManualClock clock_;
  Service service_;
  Listener site_;
  Listener control_;
};

}  // namespace zenvaro::devservice::testing
