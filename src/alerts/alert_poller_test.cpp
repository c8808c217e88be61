#include "alerts/alert_poller.hpp"

#include <stdexcept>

#include <gtest/gtest.h>

#include "alerts/seen_map.hpp"
#include "alerts/testing/manual_waits.hpp"
#include "session/refresh_token_store.hpp"
#include "session/session.hpp"
#include "shell/testing/recording_credential_store.hpp"
#include "support/async/runtime.hpp"
#include "support/testing/temp_folder.hpp"
#include "window/testing/window_fixture.hpp"

namespace zenvaro::alerts {
namespace {

using namespace std::chrono_literals;

boost::asio::awaitable<session::ApiResult<session::HttpAnswer>> not_found(session::HttpRequest) {
  co_return session::HttpAnswer{404, "{}"};
}

// A poller over the window fixture and a session that holds `refresh_token`;
// the service is `transport`, by default one that answers nothing but 404.
struct PollerFixture : zenvaro::testing::WindowFixture {
  explicit PollerFixture(RunMode mode = RunMode::normal, std::optional<std::string> refresh_token = std::nullopt,
                         session::ServiceClient::Transport transport = &not_found)
      : WindowFixture(mode),
        client(session::ServiceClient::over(std::move(transport))),
        store(mode == RunMode::self_check ? nullptr : keyring.handle()),
        session(*client, store, state.now, std::move(refresh_token)),
        poller(state, *client, session) {}

  shell::testing::RecordingCredentialStore keyring;
  std::unique_ptr<session::ServiceClient> client;
  session::RefreshTokenStore store;
  session::Session session;
  AlertPoller poller;
};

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
  PollerFixture f;
  zenvaro::testing::TempFolder folder;
  f.shell.config_dir = folder.path();
  f.open_window("https://example.test/", true);
  testing::ManualWaits waits;
  f.poller.start(waits.wait());
  f.settle();
  EXPECT_TRUE(f.poller.running());
  EXPECT_EQ(waits.asked(), (std::vector<std::chrono::seconds>{20s}));
  EXPECT_TRUE(f.alerts_checked()) << "nothing happens before the first delay has passed";

  ASSERT_TRUE(waits.pass());
  f.settle();
  EXPECT_FALSE(f.poller.running());
  EXPECT_FALSE(f.alerts_checked());
  EXPECT_EQ(waits.asked().size(), 1U) << "no interval after the loop ended";
  EXPECT_FALSE(std::filesystem::exists(folder.path() / seen_file_name)) << "nothing polled, nothing written";
}

TEST(AlertPoller, TwoStartsLeaveOnePoller) {
  PollerFixture f;
  testing::ManualWaits waits;
  f.poller.start(waits.wait());
  f.poller.start(waits.wait());
  f.settle();
  EXPECT_TRUE(f.poller.running());
  EXPECT_EQ(waits.asked().size(), 1U) << "the second start ended at once";

  // Once the first has ended, a new start runs again.
  ASSERT_TRUE(waits.pass());
  f.settle();
  EXPECT_FALSE(f.poller.running());
  f.poller.start(waits.wait());
  f.settle();
  EXPECT_TRUE(f.poller.running());
  EXPECT_EQ(waits.asked().size(), 2U);
}

// The service as the poller sees it: any POST is a token answer; the first
// alert list request fails with an exception no request should raise.
boost::asio::awaitable<session::ApiResult<session::HttpAnswer>> throwing_once(int* list_requests,
                                                                              session::HttpRequest request) {
  if (request.method == "POST") {
    co_return session::HttpAnswer{200, R"({"access_token":"a","refresh_token":"r","expires_in":3600})"};
  }
  if (request.address.ends_with(alert_list_path) && ++*list_requests == 1) throw std::runtime_error("broken answer");
  if (request.address.ends_with(alert_list_path)) {
    co_return session::HttpAnswer{200, R"({"items":[{"id":"a1","card_name":"Ember","last_fired_at":"s1"}]})"};
  }
  co_return session::HttpAnswer{404, R"({"error":"not_found"})"};
}

TEST(AlertPoller, AnExceptionEndsThatPollOnly) {
  int list_requests = 0;
  PollerFixture f(RunMode::normal, "r0", [&list_requests](session::HttpRequest request) {
    return throwing_once(&list_requests, std::move(request));
  });
  zenvaro::testing::TempFolder folder;
  f.shell.config_dir = folder.path();
  zenvaro::testing::write_file(folder.path() / seen_file_name, "{}");
  f.open_window("https://example.test/", true);
  testing::ManualWaits waits;
  f.poller.start(waits.wait());
  f.settle();

  ASSERT_TRUE(waits.pass());
  f.settle();
  EXPECT_EQ(list_requests, 1);
  EXPECT_TRUE(f.poller.running());
  EXPECT_EQ(waits.asked(), (std::vector<std::chrono::seconds>{20s, 900s})) << "the interval follows the failed poll";
  EXPECT_TRUE(f.shell.notifications.empty());
  EXPECT_EQ(zenvaro::testing::read_file(folder.path() / seen_file_name), "{}") << "the failed poll saved nothing";
  EXPECT_TRUE(f.alerts_checked()) << "the failed poll left the menu alone";

  ASSERT_TRUE(waits.pass());
  f.settle();
  EXPECT_EQ(list_requests, 2);
  ASSERT_EQ(f.shell.notifications.size(), 1U) << "the next poll runs as usual";
  EXPECT_EQ(f.shell.notifications[0].first, "Price alert: Ember");
  EXPECT_EQ(zenvaro::testing::read_file(folder.path() / seen_file_name), R"({"a1":"s1"})");
  async::spawn(f.tasks.get_executor(), f.session.sign_out(), nullptr);
  f.settle();
  ASSERT_TRUE(waits.pass());
  f.settle();
  EXPECT_FALSE(f.poller.running());
}

TEST(AlertPoller, SelfCheckModeDoesNothing) {
  PollerFixture f(RunMode::self_check, "r1");
  zenvaro::testing::TempFolder folder;
  f.shell.config_dir = folder.path();
  zenvaro::testing::write_file(folder.path() / seen_file_name, "{}");
  f.open_window("https://example.test/", true);
  testing::ManualWaits waits;
  f.poller.start(waits.wait());
  f.settle();
  EXPECT_FALSE(f.poller.running());
  EXPECT_TRUE(waits.asked().empty());
  EXPECT_TRUE(f.alerts_checked()) << "the menu is left alone";
  EXPECT_EQ(zenvaro::testing::read_file(folder.path() / seen_file_name), "{}");
}

}  // namespace
}  // namespace zenvaro::alerts
