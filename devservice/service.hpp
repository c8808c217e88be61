#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "accounts.hpp"
#include "alerts.hpp"
#include "clock.hpp"
#include "faults.hpp"
#include "oauth_grants.hpp"
#include "release.hpp"
#include "request_log.hpp"
#include "settings.hpp"
#include "web_sessions.hpp"

namespace zenvaro::devservice {

struct ServiceConfig {
  std::string host;
  std::string dev_email = std::string(dev_email_default);
  std::string dev_password = std::string(dev_password_default);
  std::filesystem::path state_dir;
  std::optional<std::filesystem::path> minisign_key;
};

// "refuse": the HTTPS listener is closed; "unavailable": every request gets 503.
// `untrusted`: the service answers as usual, with a certificate the client
// does not trust.
enum class DownMode { up, refuse, unavailable, untrusted };

// Everything the service knows. Each store guards itself; no code holds two
// of their locks at once.
class Service {
 public:
  Service(ServiceConfig config, Clock clock);

  [[nodiscard]] const ServiceConfig& config() const { return config_; }
  [[nodiscard]] Clock clock() const { return clock_; }
  // The issuer identifier of RFC 9207 that callbacks carry.
  [[nodiscard]] std::string issuer() const { return "https://" + config_.host; }
  // The email of the signed-in user of a session cookie value.
  [[nodiscard]] std::optional<std::string> email_of_session(std::string_view session) const;

  [[nodiscard]] DownMode down_mode() const;
  void set_down_mode(DownMode mode);

  // Sleeps for a fault's delay; returns early (false) when interrupted or stopping.
  bool pause(std::chrono::milliseconds duration);
  // Wakes every pause in progress, so a reset or a shutdown never waits for one.
  void interrupt_pauses();
  void stop_pausing();

  // Back to the state at start: switches, faults, log, grants, sessions, alerts, release.
  void reset();

  SettingsStore settings;
  FaultTable faults;
  RequestLog log;
  OAuthGrants grants;
  WebSessions web;
  AlertStore alerts;
  ReleaseStore releases;

 private:
  ServiceConfig config_;
  Clock clock_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  DownMode down_ = DownMode::up;
  std::uint64_t pause_generation_ = 0;
  bool stopping_ = false;
};

}  // namespace zenvaro::devservice
