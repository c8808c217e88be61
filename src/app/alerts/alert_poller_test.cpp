#include "app/alerts/alert_poller.hpp"

#include <gtest/gtest.h>

#include "app/alerts/seen_map.hpp"
#include "app/alerts/testing/manual_waits.hpp"
#include "app/alerts/testing/temp_folder.hpp"
#include "app/testing_fixture.hpp"

namespace zenvaro::app::alerts {
namespace {

using namespace std::chrono_literals;
using app::testing::AppFixture;

TEST(AlertPoller, OnlyPlainIdsGoIntoTheEventsPath) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"a1", true},        {"AZaz09-", true},   {"9f1c-2b", true},   {"a_1", false},  {"a.1", false},
      {"\xc3\xa9t\xc3\xa9", false}, {"a/b", false}, {"a b", false},  {"a%2F", false}, {"a?x", false},
      {"..", false},       {"a\n", false},      {"\xef\xbd\x81", false},
  };
  for (const auto& [id, plain] : cases) EXPECT_EQ(is_plain_alert_id(id), plain) << id;
  EXPECT_EQ(alert_events_path("9f1c-2b"), "/v1/me/alerts/9f1c-2b/events");
}

TEST(AlertPoller, SignedOutAtTheFirstCheckEndsAfterTheFirstDelayAndClearsTheMark) {
  AppFixture f;
  testing::TempFolder folder;
  f.shell.config_dir = folder.path();
  f.open_window("https://example.test/", true);
  testing::ManualWaits waits;
  run_alert_poller(f.state, waits.wait());
  f.settle();
  EXPECT_TRUE(f.state.alert_poller_running);
  EXPECT_EQ(waits.asked(), (std::vector<std::chrono::seconds>{20s}));
  EXPECT_TRUE(f.alerts_checked()) << "nothing happens before the first delay has passed";

  ASSERT_TRUE(waits.pass());
  f.settle();
  EXPECT_FALSE(f.state.alert_poller_running);
  EXPECT_FALSE(f.alerts_checked());
  EXPECT_EQ(waits.asked().size(), 1U) << "no interval after the loop ended";
  EXPECT_FALSE(std::filesystem::exists(folder.path() / seen_file_name)) << "nothing polled, nothing written";
}

TEST(AlertPoller, TwoStartsLeaveOnePoller) {
  AppFixture f;
  testing::ManualWaits waits;
  run_alert_poller(f.state, waits.wait());
  run_alert_poller(f.state, waits.wait());
  f.settle();
  EXPECT_TRUE(f.state.alert_poller_running);
  EXPECT_EQ(waits.asked().size(), 1U) << "the second start ended at once";

  // Once the first has ended, a new start runs again.
  ASSERT_TRUE(waits.pass());
  f.settle();
  EXPECT_FALSE(f.state.alert_poller_running);
  run_alert_poller(f.state, waits.wait());
  f.settle();
  EXPECT_TRUE(f.state.alert_poller_running);
  EXPECT_EQ(waits.asked().size(), 2U);
}

TEST(AlertPoller, SelfCheckModeDoesNothing) {
  AppFixture f(std::make_shared<smoke::SelfCheckState>("report.json"));
  testing::TempFolder folder;
  f.shell.config_dir = folder.path();
  testing::write_file(folder.path() / seen_file_name, "{}");
  f.open_window("https://example.test/", true);
  f.state.signed_in = true;
  testing::ManualWaits waits;
  run_alert_poller(f.state, waits.wait());
  f.settle();
  EXPECT_FALSE(f.state.alert_poller_running);
  EXPECT_TRUE(waits.asked().empty());
  EXPECT_TRUE(f.alerts_checked()) << "the menu is left alone";
  EXPECT_EQ(testing::read_file(folder.path() / seen_file_name), "{}");
}

}  // namespace
}  // namespace zenvaro::app::alerts
