/*
 * Turns parsed JSON into the alert and event records the poller works with. The two list decoders
 * hand each array element to the matching element decoder, and every decoder settles its result in
 * `finish`, so one bad element costs the whole answer.
 */
#include "alerts/alert_records.hpp"

#include "support/json/object_reader.hpp"

namespace zenvaro::alerts {

json::Decoded<Alert> decode_alert(const nlohmann::json& value) {
  json::ObjectReader reader(value);
  Alert alert;
  // The one member an alert cannot do without; a missing or null name or stamp just leaves its
  // field without a value.
  alert.id = reader.required_string("id");
  // "card_id" may hold any value and is not used; "active" is read for its type only.
  alert.card_name = reader.string_or_null("card_name");
  alert.set_name = reader.string_or_null("set_name");
  alert.last_fired_at = reader.string_or_null("last_fired_at");
  static_cast<void>(reader.optional_bool("active"));
  return reader.finish(std::move(alert));
}

json::Decoded<AlertList> decode_alert_list(const nlohmann::json& value) {
  json::ObjectReader reader(value);
  AlertList list;
  list.items = reader.required_array("items", &decode_alert);
  return reader.finish(std::move(list));
}

json::Decoded<AlertEvent> decode_alert_event(const nlohmann::json& value) {
  json::ObjectReader reader(value);
  AlertEvent event;
  event.message = reader.string_or_null("message");
  return reader.finish(std::move(event));
}

json::Decoded<AlertEvents> decode_alert_events(const nlohmann::json& value) {
  json::ObjectReader reader(value);
  AlertEvents events;
  events.items = reader.required_array("items", &decode_alert_event);
  return reader.finish(std::move(events));
}

}  // namespace zenvaro::alerts
