#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "clock.hpp"
#include "outcome.hpp"

namespace zenvaro::devservice {

// The development user's price alerts and their events, newest event first.
// Records keep exactly the members they were given, so tests can send absent,
// null and present values alike.
class AlertStore {
 public:
  explicit AlertStore(Clock clock);

  // Creates or replaces the alert named by "id"; its events stay unless "events" is given.
  [[nodiscard]] Outcome<nlohmann::json> upsert(const nlohmann::json& input);

  // Gives the alert a new "last_fired_at" and puts a new event first.
  [[nodiscard]] Outcome<nlohmann::json> fire(const nlohmann::json& input);

  // {"id", "last_fired_at"}: the list then carries the alert twice, the
  // second time right after the first and with this stamp (text or null).
  [[nodiscard]] Outcome<nlohmann::json> duplicate(const nlohmann::json& input);

  [[nodiscard]] bool remove(std::string_view id);
  void clear();

  // {"items": [...]} as the API answers it.
  [[nodiscard]] nlohmann::json list() const;
  [[nodiscard]] std::optional<nlohmann::json> events(std::string_view id) const;
  // Every alert with its events, for the control side.
  [[nodiscard]] nlohmann::json dump() const;

 private:
  struct Alert {
    nlohmann::json record;
    nlohmann::json events;
    std::optional<nlohmann::json> duplicate_stamp;
  };

  Alert* find_locked(std::string_view id);
  static nlohmann::json with_events(const Alert& alert);

  Clock clock_;
  mutable std::mutex mutex_;
  std::uint64_t next_event_ = 1;
  std::vector<Alert> alerts_;
};

}  // namespace zenvaro::devservice
