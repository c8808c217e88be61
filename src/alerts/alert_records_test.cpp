/*
 * Runs JSON texts through the strict parser and then the list decoders, checking which answers are
 * accepted and what the records hold. The element decoders are reached only through the lists, so
 * the cases also show an element's failure spreading to the whole answer.
 */
#include "alerts/alert_records.hpp"

#include <gtest/gtest.h>

#include "support/json/strict_parse.hpp"

namespace zenvaro::alerts {
namespace {

// The answer's text as the service client reads it: strict JSON, then the record.
template <typename T>
json::Decoded<T> read(std::string_view text, json::Decoded<T> (*decode)(const nlohmann::json&)) {
  // Both stages report failure through the same result type, so a refusal seen by a test may come
  // from the parser or the decoder.
  const auto value = json::parse_strict_json(text);
  if (!value) return value.error();
  return decode(*value);
}

TEST(AlertRecords, ReadsTheListedMembersAndIgnoresOthers) {
  const auto list = read<AlertList>(
      R"({"items":[{"id":"a1","card_id":{"any":[1]},"card_name":"Ember Drake","set_name":"Ashen Tides",)"
      R"("last_fired_at":"2026-01-02T03:04:05.678Z","active":true,"extra":1},)"
      R"({"id":"a2","card_name":null,"set_name":null,"last_fired_at":null},{"id":"a3"}],"next":null})",
      &decode_alert_list);
  ASSERT_TRUE(list) << list.error().message;
  ASSERT_EQ(list->items.size(), 3U);
  const Alert& first = list->items[0];
  EXPECT_EQ(first.id, "a1");
  EXPECT_EQ(first.card_name, "Ember Drake");
  EXPECT_EQ(first.set_name, "Ashen Tides");
  EXPECT_EQ(first.last_fired_at, "2026-01-02T03:04:05.678Z");
  // The second alert spells its members out as null, the third leaves them out; both must read as
  // no value.
  for (const Alert& bare : {list->items[1], list->items[2]}) {
    EXPECT_FALSE(bare.card_name || bare.set_name || bare.last_fired_at) << bare.id;
  }
}

TEST(AlertRecords, RefusesAnswersThatAreNotTheRecord) {
  // Wrong shapes and types fail in the decoder; trailing text, a second answer and repeated
  // members are refused by the parser. The repeated stamp has equal values, so repetition alone is
  // enough, and the alert without an id follows a good one, which does not save the list.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"no items", R"({"alerts":[]})"},
      {"items not an array", R"({"items":{}})"},
      {"an alert without id", R"({"items":[{"id":"a1"},{"card_name":"x"}]})"},
      {"an id that is not text", R"({"items":[{"id":7}]})"},
      {"a null id", R"({"items":[{"id":null}]})"},
      {"a stamp that is not text", R"({"items":[{"id":"a","last_fired_at":5}]})"},
      {"a card name that is not text", R"({"items":[{"id":"a","card_name":["x"]}]})"},
      {"active that is not a boolean", R"({"items":[{"id":"a","active":"yes"}]})"},
      {"trailing text", R"({"items":[]} x)"},
      {"two answers", R"({"items":[]}{"items":[]})"},
      {"items twice", R"({"items":[],"items":[]})"},
      {"a member twice in an alert", R"({"items":[{"id":"a","id":"b"}]})"},
      {"a stamp twice", R"({"items":[{"id":"a","last_fired_at":"1","last_fired_at":"1"}]})"},
      {"an array", R"([{"id":"a"}])"},
  };
  for (const auto& [what, text] : cases) {
    EXPECT_FALSE(read<AlertList>(text, &decode_alert_list)) << what;
  }
  EXPECT_TRUE(read<AlertList>(" {\"items\":[]}\n", &decode_alert_list)) << "whitespace around is fine";
}

TEST(AlertRecords, EventsKeepEveryMessageForm) {
  const auto events = read<AlertEvents>(
      R"({"items":[{"message":null,"id":"e1"},{"message":""},{},{"message":"Ember Drake fell to $38.00"}]})",
      &decode_alert_events);
  ASSERT_TRUE(events) << events.error().message;
  ASSERT_EQ(events->items.size(), 4U);
  // A null or missing message gives no value, while an empty one stays an empty string.
  EXPECT_FALSE(events->items[0].message);
  EXPECT_EQ(events->items[1].message, "");
  EXPECT_FALSE(events->items[2].message);
  EXPECT_EQ(events->items[3].message, "Ember Drake fell to $38.00");

  EXPECT_TRUE(read<AlertEvents>(R"({"items":[]})", &decode_alert_events));
  EXPECT_FALSE(read<AlertEvents>(R"({})", &decode_alert_events));
  EXPECT_FALSE(read<AlertEvents>(R"({"items":[{"message":1}]})", &decode_alert_events));
  EXPECT_FALSE(read<AlertEvents>(R"({"items":[{"message":"a","message":"b"}]})", &decode_alert_events));
}

}  // namespace
}  // namespace zenvaro::alerts
