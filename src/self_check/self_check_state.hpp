#pragma once

// What a self-check run records while the hidden window works: every
// navigation decision, new-window request and finished load.

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "policy/nav_decision.hpp"

namespace zenvaro::self_check {

class SelfCheckState {
 public:
  explicit SelfCheckState(std::string report_path);

  [[nodiscard]] const std::string& report_path() const { return report_path_; }
  [[nodiscard]] std::chrono::steady_clock::time_point start() const { return start_; }

  // kind is "navigation", "new-window" or "loaded"; loaded records carry no decision.
  void record_event(std::string_view kind, const std::string& address, const policy::NavDecision* decision);
  void record_loaded_address(const std::string& address);

  [[nodiscard]] nlohmann::json events() const;
  [[nodiscard]] std::vector<std::string> loaded_addresses() const;

 private:
  std::string report_path_;
  std::chrono::steady_clock::time_point start_;
  mutable std::mutex events_mutex_;
  nlohmann::json events_ = nlohmann::json::array();
  mutable std::mutex loaded_mutex_;
  std::vector<std::string> loaded_;
};

// The recorded form of a decision: a string for the kinds without payload,
// otherwise an object with one member named after the kind.
[[nodiscard]] nlohmann::json decision_to_json(const policy::NavDecision& decision);

}  // namespace zenvaro::self_check
