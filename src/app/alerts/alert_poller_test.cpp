/*
 * Drives the alert poller by hand through its waits. A test starts it with waits from ManualWaits,
 * lets one wait pass at a time and calls settle before looking at the results. The list of waits
 * asked for shows how far the loop came, while the running flag, the menu mark, the notifications
 * and the seen file show what it did. No test waits for real time.
 */
#include "app/alerts/alert_poller.hpp"

#include <stdexcept>

#include <gtest/gtest.h>

#include "app/alerts/seen_map.hpp"
#include "app/alerts/testing/manual_waits.hpp"
#include "app/alerts/testing/temp_folder.hpp"
#include "app/testing_fixture.hpp"
#include "session/refresh_token_store.hpp"
#include "session/session.hpp"

namespace zenvaro::app::alerts {
namespace {

using namespace std::chrono_literals;
using app::testing::AppFixture;

TEST(AlertPoller, OnlyPlainIdsGoIntoTheEventsPath) {
  // An id becomes one segment of the request path, so only ASCII letters, digits and hyphens pass.
  // A slash, question mark or percent sign could change which path is requested; the last case is
  // a full-width "a", a letter but not an ASCII one.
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
  // A wait is recorded when it begins, so the 20 seconds are listed although they have not passed.
  EXPECT_EQ(waits.asked(), (std::vector<std::chrono::seconds>{20s}));
  EXPECT_TRUE(f.alerts_checked()) << "nothing happens before the first delay has passed";

  // Lets the first delay pass; the poller then finds no session and leaves its loop.
  ASSERT_TRUE(waits.pass());
  f.settle();
  EXPECT_FALSE(f.state.alert_poller_running);
  EXPECT_FALSE(f.alerts_checked());
  // A loop that went on would have asked for its interval by now, making this 2.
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
  // Each running poller asks for its own first delay, so a second one would show as a second wait.
  EXPECT_EQ(waits.asked().size(), 1U) << "the second start ended at once";

  // Once the first has ended, a new start runs again.
  ASSERT_TRUE(waits.pass());
  // With nobody signed in the first poller ends here and gives the running flag back, without
  // which the next start would end at once.
  f.settle();
  EXPECT_FALSE(f.state.alert_poller_running);
  run_alert_poller(f.state, waits.wait());
  f.settle();
  EXPECT_TRUE(f.state.alert_poller_running);
  // The list keeps the first run's wait, so 2 means that the new start asked for exactly one.
  EXPECT_EQ(waits.asked().size(), 2U);
}

// The service as the poller sees it: any POST is a token answer; the first
// alert list request fails with an exception no request should raise.
boost::asio::awaitable<session::ApiResult<session::HttpAnswer>> throwing_once(int* list_requests,
                                                                              session::HttpRequest request) {
  if (request.method == "POST") {
    co_return session::HttpAnswer{200, R"({"access_token":"a","refresh_token":"r","expires_in":3600})"};
  }
  // The path is tested before the counter is raised, so only list requests count, and only the
  // first of them throws.
  if (request.address.ends_with(alert_list_path) && ++*list_requests == 1) throw std::runtime_error("broken answer");
  if (request.address.ends_with(alert_list_path)) {
    co_return session::HttpAnswer{200, R"({"items":[{"id":"a1","card_name":"Ember","last_fired_at":"s1"}]})"};
  }
  // Whatever else is asked for gets a 404, including an alert's events; the notification expected
  // below must come about without them.
  co_return session::HttpAnswer{404, R"({"error":"not_found"})"};
}

TEST(AlertPoller, AnExceptionEndsThatPollOnlyAndIsReported) {
  AppFixture f;
  testing::TempFolder folder;
  f.shell.config_dir = folder.path();
  // An empty map is a baseline. Without this file the first successful poll would only record "s1"
  // and announce nothing.
  testing::write_file(folder.path() / seen_file_name, "{}");
  f.open_window("https://example.test/", true);
  int list_requests = 0;
  // The lambda is no coroutine itself: it passes a pointer to the counter on, so the running
  // request does not depend on the lambda's captures.
  f.state.service_client = session::ServiceClient::over(
      [&list_requests](session::HttpRequest request) { return throwing_once(&list_requests, std::move(request)); });
  f.state.refresh_tokens = std::make_unique<session::RefreshTokenStore>(f.shell, true);
  // The client and the store are dereferenced here and so must be set first. With "r0" as its
  // refresh token the session counts as signed in, and the poller goes on past its first check.
  f.state.session = std::make_unique<session::Session>(*f.state.service_client, *f.state.refresh_tokens, f.state.signed_in,
                                                       f.tasks.get_executor(), [&f] { return f.now; }, "r0");
  testing::ManualWaits waits;
  run_alert_poller(f.state, waits.wait());
  f.settle();

  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(waits.pass());
  f.settle();
  // Compared as a whole, so the failure must be reported once and nothing else printed.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Zenvaro: a price-alert poll failed: broken answer\n");
  EXPECT_TRUE(f.state.alert_poller_running);
  // 20 seconds is the delay before the first poll, 900 the interval between polls; a failure
  // neither shortens the interval nor ends the loop.
  EXPECT_EQ(waits.asked(), (std::vector<std::chrono::seconds>{20s, 900s})) << "the interval follows the failed poll";
  EXPECT_TRUE(f.shell.notifications.empty());

  ASSERT_TRUE(waits.pass());
  f.settle();
  EXPECT_EQ(list_requests, 2);
  // "a1" with stamp "s1" is absent from the "{}" baseline, so this poll announces it.
  ASSERT_EQ(f.shell.notifications.size(), 1U) << "the next poll runs as usual";
  EXPECT_EQ(f.shell.notifications[0].first, "Price alert: Ember");
  EXPECT_EQ(testing::read_file(folder.path() / seen_file_name), R"({"a1":"s1"})");
  // Ends the loop: the poller sees the cleared flag once the pending third wait has passed.
  f.state.signed_in = false;
  ASSERT_TRUE(waits.pass());
  f.settle();
  EXPECT_FALSE(f.state.alert_poller_running);
}

TEST(AlertPoller, SelfCheckModeDoesNothing) {
  AppFixture f(std::make_shared<smoke::SelfCheckState>("report.json"));
  testing::TempFolder folder;
  f.shell.config_dir = folder.path();
  testing::write_file(folder.path() / seen_file_name, "{}");
  f.open_window("https://example.test/", true);
  // Signed in and with a baseline on disk, so that self-check mode is the only thing left to stop
  // the poller.
  f.state.signed_in = true;
  testing::ManualWaits waits;
  run_alert_poller(f.state, waits.wait());
  f.settle();
  EXPECT_FALSE(f.state.alert_poller_running);
  // The start returned before even its first delay.
  EXPECT_TRUE(waits.asked().empty());
  EXPECT_TRUE(f.alerts_checked()) << "the menu is left alone";
  EXPECT_EQ(testing::read_file(folder.path() / seen_file_name), "{}");
}

}  // namespace
}  // namespace zenvaro::app::alerts
