// The alert list as the poller reads it: strict JSON, then the AlertList
// record. An accepted list keeps its alerts in the order sent, the seen map
// made from it holds each id's stamp as its last entry gives it, and it is
// written to text that reads back as the same map.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "alerts/alert_records.hpp"
#include "alerts/seen_map.hpp"
#include "invariant.hpp"
#include "support/json/strict_parse.hpp"

namespace {

using zenvaro::fuzz::require;
namespace alerts = zenvaro::alerts;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto value = zenvaro::json::parse_strict_json(zenvaro::fuzz::as_text(data, size));
  if (!value) return 0;
  const auto list = alerts::decode_alert_list(*value);
  if (!list) {
    require(!list.error().message.empty(), "a refusal says why");
    return 0;
  }
  const nlohmann::json& items = (*value)["items"];
  require(items.is_array() && items.size() == list->items.size(), "every listed alert is read");
  for (std::size_t i = 0; i < items.size(); ++i) {
    require(items[i]["id"] == list->items[i].id, "alerts keep the order they were sent in");
  }
  const alerts::SeenMap seen = alerts::seen_map_of(list->items);
  std::map<std::string, std::optional<std::string>> last_stamp;
  for (const auto& alert : list->items) last_stamp.insert_or_assign(alert.id, alert.last_fired_at);
  for (const auto& [id, stamp] : last_stamp) {
    const auto found = seen.find(id);
    require(stamp ? found != seen.end() && found->second == *stamp : found == seen.end(),
            "an id's last entry decides its stamp in the map");
  }
  require(seen.size() <= last_stamp.size(), "the map holds listed ids only");
  const auto written = zenvaro::json::parse_strict_json(alerts::serialize_seen_map(seen));
  require(written.has_value() && written->is_object(), "the seen map is written as a JSON object");
  alerts::SeenMap again;
  for (const auto& [id, stamp] : written->items()) again.emplace(id, stamp.get<std::string>());
  require(again == seen, "the seen map reads back as itself");
  return 0;
}
