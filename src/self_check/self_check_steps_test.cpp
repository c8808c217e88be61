/*
 * Checks the run's pure helpers on hand-made answers, loads and events, with no window or network.
 * Decisions go through a real SelfCheckState, so the recorded JSON form and the search over it are
 * tested together. Expected values keep apart JSON null, which is a result, and nullopt, which is
 * the lack of one.
 */
#include "self_check/self_check_steps.hpp"

#include <gtest/gtest.h>

#include "config/config.hpp"
#include "config/testing/service_origin.hpp"
#include "self_check/self_check_state.hpp"
#include "support/json/write.hpp"

namespace zenvaro::self_check {
namespace {

using nlohmann::json;
using config::testing::origin;

TEST(SelfCheckSteps, ScriptAnswersAreReadTwiceWhenTheyHoldJsonText) {
  // The first parse yields the text {"path":"/"}, the second the object.
  EXPECT_EQ(read_script_answer(std::string(R"("{\"path\":\"/\"}")")), json({{"path", "/"}}));
  EXPECT_EQ(read_script_answer(std::string(R"("\"absent\"")")), json("absent"));
  // The inner text is not JSON, so the second parse is given up and the string kept.
  EXPECT_EQ(read_script_answer(std::string(R"("plain words")")), json("plain words"));
  EXPECT_EQ(read_script_answer(std::string("{\"a\":1}")), json({{"a", 1}}));
  EXPECT_EQ(read_script_answer(std::string("not json")), json("not json"));
  // The text null is a valid answer and must not be confused with no answer at all.
  EXPECT_EQ(read_script_answer(std::string("null")), json());
  EXPECT_EQ(read_script_answer(std::nullopt), json({{"error", "no answer"}}));
}

TEST(SelfCheckSteps, LoadsMatchTheServiceHostAndExactPath) {
  const std::string www = "https://www." + std::string(config::service_host);
  const std::vector<std::string> loaded = {"zenvaro-asset://localhost/index.html#/", www + "/", origin + "/sets?x=1",
                                           origin + "/", origin + "/signin"};
  EXPECT_EQ(find_load(loaded, "/", 0), origin + "/") << "the www. host does not count";
  EXPECT_EQ(find_load(loaded, "/sets", 0), origin + "/sets?x=1") << "the query is not looked at";
  // Index 2 holds the only /sets load, so a search from 3 misses it.
  EXPECT_EQ(find_load(loaded, "/sets", 3), std::nullopt);
  // The start index is inclusive: /signin is at 4 itself.
  EXPECT_EQ(find_load(loaded, "/signin", 4), origin + "/signin");
  EXPECT_EQ(find_load(loaded, "/signin/", 0), std::nullopt);
}

TEST(SelfCheckSteps, LatestDecisionSearchesFromTheNewest) {
  SelfCheckState state("r.json");
  policy::NavDecision external{policy::NavKind::external, "https://example.com/a", std::nullopt, ""};
  policy::NavDecision block{policy::NavKind::block, "", std::nullopt, ""};
  state.record_event("navigation", "https://example.com/a", &external);
  state.record_event("navigation", "https://example.com/a2", &block);
  state.record_event("new-window", "https://example.com/a3", &external);
  state.record_event("loaded", "https://example.com/a4", nullptr);
  const json events = state.events();
  // The prefix fits both /a and /a2; the later one, block, wins, and /a3 is passed over for its
  // kind.
  EXPECT_EQ(latest_decision(events, "navigation", "https://example.com/a"), json("block"));
  EXPECT_EQ(latest_decision(events, "new-window", "https://example.com/"), json({{"external", "https://example.com/a"}}));
  // A match without a decision gives null, while no match gives nullopt.
  EXPECT_EQ(latest_decision(events, "loaded", "https://example.com/"), json());
  EXPECT_EQ(latest_decision(events, "navigation", "https://other.example/"), std::nullopt);
  EXPECT_GE(events[0]["t"].get<long long>(), 0);
}

TEST(SelfCheckSteps, ReportShape) {
  // The second detail lists b before a, while the expected text has the keys sorted at each depth.
  const std::vector<CheckRecord> checks = {{"one", true, json()}, {"two", false, json({{"b", 1}, {"a", 2}})}};
  const json report = make_report(checks, json::array());
  EXPECT_FALSE(all_passed(checks));
  EXPECT_FALSE(report["ok"].get<bool>());
  EXPECT_TRUE(all_passed({checks[0]}));
  const std::string text = zenvaro::json::write_sorted_pretty_json(report);
  // The text also fixes config::app_version at 1.0.0, so a version change must be made here too.
  EXPECT_EQ(text,
            "{\n  \"app\": \"1.0.0\",\n  \"checks\": [\n    {\n      \"detail\": null,\n      \"name\": \"one\",\n"
            "      \"pass\": true\n    },\n    {\n      \"detail\": {\n        \"a\": 2,\n        \"b\": 1\n      },\n"
            "      \"name\": \"two\",\n      \"pass\": false\n    }\n  ],\n  \"events\": [],\n  \"ok\": false,\n"
            "  \"platform\": \"windows\"\n}");
}

TEST(SelfCheckSteps, DecisionsSerializeAsRecorded) {
  policy::NavDecision sign_in{policy::NavKind::browser_sign_in, "", std::nullopt, "/"};
  // An absent provider is written as null, not left out.
  EXPECT_EQ(decision_to_json(sign_in), json({{"browser-sign-in", {{"provider", nullptr}, {"return_to", "/"}}}}));
  EXPECT_EQ(decision_to_json({policy::NavKind::sign_out, "", std::nullopt, ""}), json("sign-out"));
  EXPECT_EQ(decision_to_json({policy::NavKind::checkout, "https://x/", std::nullopt, ""}), json({{"checkout", "https://x/"}}));
}

}  // namespace
}  // namespace zenvaro::self_check
