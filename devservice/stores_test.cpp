/*
 * Checks the fault table, the alert store and the request log by calling them directly, with no
 * HTTP server in between. Faults and alerts go in as JSON text, since absent, null and empty
 * members mean different things to these stores. The alert tests share a fixture that gives each
 * test a fresh store on a manual clock. What a call stores is then read back through list(),
 * events() or to_json().
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "alerts.hpp"
#include "faults.hpp"
#include "request_log.hpp"
#include "test_support.hpp"

namespace zenvaro::devservice {
namespace {

using nlohmann::json;

// Unwraps the parse result without a check, so the text must be a valid fault.
Fault fault(const char* text) { return parse_fault(json::parse(text)).value(); }

TEST(FaultTableTest, ACountedFaultIsUsedUpAndAPersistentOneStays) {
  FaultTable table;
  // The lasting 500 goes in before the counted 503, yet the 503 must answer the first two calls.
  // The 500 then answers from the third call on and is not used up.
  table.add(fault(R"({"path":"/oauth/token","status":500})"));
  table.add(fault(R"({"path":"/oauth/token","status":503,"times":2})"));
  EXPECT_EQ(table.take("POST", "/oauth/token")->status, 503);
  EXPECT_EQ(table.take("POST", "/oauth/token")->status, 503);
  EXPECT_EQ(table.take("POST", "/oauth/token")->status, 500);
  EXPECT_EQ(table.take("POST", "/oauth/token")->status, 500);
  // Without times a fault goes on answering, so clear() is what ends the 500.
  table.clear();
  EXPECT_FALSE(table.take("POST", "/oauth/token"));
}

TEST(FaultTableTest, MatchesByMethodExactPathOrPrefix) {
  FaultTable table;
  // With no method given, the fault applies to the GET below.
  table.add(fault(R"({"path":"/v1/me/alerts/*","status":404})"));
  table.add(fault(R"({"path":"/health","method":"HEAD","status":500})"));
  EXPECT_TRUE(table.take("GET", "/v1/me/alerts/a1/events"));
  // The pattern keeps its slash, so the bare collection path is no match.
  EXPECT_FALSE(table.take("GET", "/v1/me/alerts"));
  EXPECT_FALSE(table.take("GET", "/health"));
  EXPECT_TRUE(table.take("HEAD", "/health"));
  EXPECT_FALSE(table.take("GET", "/healthz"));
}

class AlertStoreTest : public ::testing::Test {
 protected:
  // Must be declared before store, because members are initialised in declaration order and store
  // takes its clock from this one.
  testing::ManualClock clock;
  AlertStore store{clock.clock()};
};

TEST_F(AlertStoreTest, KeepsAbsentAndNullMembersApart) {
  ASSERT_TRUE(store.upsert(json::parse(R"({"id":"a1","card_name":null,"active":true})")).ok());
  ASSERT_TRUE(store.upsert(json::parse(R"({"id":"a2","card_name":"Ember Drake","set_name":"Ashen Tides"})")).ok());
  const json items = store.list()["items"];
  ASSERT_EQ(items.size(), 2u);
  EXPECT_TRUE(items[0].contains("card_name"));
  EXPECT_TRUE(items[0]["card_name"].is_null());
  // An alert that has not fired lists no last_fired_at at all, unlike card_name, which was given
  // as null and is listed as null.
  EXPECT_FALSE(items[0].contains("last_fired_at"));
  EXPECT_FALSE(items[0].contains("events"));
  EXPECT_EQ(items[1]["set_name"], "Ashen Tides");
}

TEST_F(AlertStoreTest, FiringGivesANewStampAndPutsTheEventFirst) {
  ASSERT_TRUE(store.upsert(json::parse(R"({"id":"a1","card_name":"Ember Drake"})")).ok());
  const auto first = store.fire(json::parse(R"({"id":"a1","message":"Ember Drake is $40.00"})"));
  ASSERT_TRUE(first.ok());
  // Fired again within the same millisecond: the stamp must still change.
  const auto second = store.fire(json::parse(R"({"id":"a1"})"));
  ASSERT_TRUE(second.ok());
  EXPECT_NE(first.value()["last_fired_at"], second.value()["last_fired_at"]);

  const json events = store.events("a1").value()["items"];
  ASSERT_EQ(events.size(), 2u);
  // The second firing gave no message, so the text is built from the card name. It comes first
  // because events are listed newest first.
  EXPECT_EQ(events[0]["message"], "Ember Drake reached your target price.");
  EXPECT_EQ(events[0]["fired_at"], second.value()["last_fired_at"]);
  EXPECT_EQ(events[1]["message"], "Ember Drake is $40.00");
  EXPECT_EQ(store.list()["items"][0]["last_fired_at"], second.value()["last_fired_at"]);
}

TEST_F(AlertStoreTest, FiringTakesAGivenStampAndANullMessage) {
  ASSERT_TRUE(store.upsert(json::parse(R"({"id":"a1"})")).ok());
  // A given "at" replaces the clock's stamp. A null message is kept as null, whereas a missing one
  // gets the default text.
  const auto fired = store.fire(json::parse(R"({"id":"a1","at":"2025-01-02T03:04:05Z","message":null})"));
  ASSERT_TRUE(fired.ok());
  EXPECT_EQ(fired.value()["last_fired_at"], "2025-01-02T03:04:05Z");
  EXPECT_TRUE(store.events("a1").value()["items"][0]["message"].is_null());
}

TEST_F(AlertStoreTest, ReplacingAnAlertKeepsItsPlaceAndEventsUnlessGiven) {
  ASSERT_TRUE(store.upsert(json::parse(R"({"id":"a1","events":[{"message":"old"}]})")).ok());
  ASSERT_TRUE(store.upsert(json::parse(R"({"id":"a2"})")).ok());
  // This upsert has no events member, so the old event must survive it. The later one with an
  // empty array does wipe the events.
  ASSERT_TRUE(store.upsert(json::parse(R"({"id":"a1","card_name":"New"})")).ok());
  EXPECT_EQ(store.list()["items"][0]["card_name"], "New");
  EXPECT_EQ(store.events("a1").value()["items"][0]["message"], "old");
  ASSERT_TRUE(store.upsert(json::parse(R"({"id":"a1","events":[]})")).ok());
  EXPECT_TRUE(store.events("a1").value()["items"].empty());
  EXPECT_TRUE(store.remove("a1"));
  // A removed alert gives no event list at all, which differs from the empty list of an alert
  // without events.
  EXPECT_FALSE(store.events("a1"));
  EXPECT_FALSE(store.remove("a1"));
}

TEST(RequestLogTest, FiltersByPathAndKeepsHeadersInLowerCase) {
  RequestLog log;
  // Accept and accept differ in case alone, so they fold into one lower-case entry with the values
  // joined in order: "a, b".
  log.add({"t", "GET", "/v1/me/alerts", "", {{"Authorization", "Bearer x"}, {"Accept", "a"}, {"accept", "b"}}, "", ""});
  log.add({"t", "GET", "/v1/me/alerts/a/events", "", {}, "", ""});
  log.add({"t", "POST", "/oauth/token", "", {}, "grant_type=refresh_token", ""});
  const json exact = log.to_json(std::string("/v1/me/alerts"));
  ASSERT_EQ(exact.size(), 1u);
  EXPECT_EQ(exact[0]["headers"]["authorization"], "Bearer x");
  EXPECT_EQ(exact[0]["headers"]["accept"], "a, b");
  // The prefix takes in the alerts path and the deeper events path but not /oauth/token, hence 2
  // of 3.
  EXPECT_EQ(log.to_json(std::string("/v1/me/*")).size(), 2u);
  EXPECT_EQ(log.to_json(std::nullopt).size(), 3u);
  // Entries come out in the order they were added, with a rising seq.
  EXPECT_LT(log.to_json(std::nullopt)[0]["seq"], log.to_json(std::nullopt)[2]["seq"]);
}

}  // namespace
}  // namespace zenvaro::devservice
