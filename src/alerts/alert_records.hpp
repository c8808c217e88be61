#pragma once

// The service's price-alert records, read strictly: members not listed here
// are ignored, a listed member of the wrong type fails the whole answer.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/json/decoded.hpp"

namespace zenvaro::alerts {

struct Alert {
  std::string id;
  std::optional<std::string> card_name;
  std::optional<std::string> set_name;
  // Compared as opaque text, never read as a time.
  std::optional<std::string> last_fired_at;
};

struct AlertList {
  std::vector<Alert> items;
};

struct AlertEvent {
  std::optional<std::string> message;
};

struct AlertEvents {
  std::vector<AlertEvent> items;
};

[[nodiscard]] json::Decoded<Alert> decode_alert(const nlohmann::json& value);
[[nodiscard]] json::Decoded<AlertList> decode_alert_list(const nlohmann::json& value);
[[nodiscard]] json::Decoded<AlertEvent> decode_alert_event(const nlohmann::json& value);
[[nodiscard]] json::Decoded<AlertEvents> decode_alert_events(const nlohmann::json& value);

}  // namespace zenvaro::alerts
