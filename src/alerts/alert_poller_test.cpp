#include "alerts/alert_poller.hpp"

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "alerts/seen_map.hpp"
#include "alerts/testing/manual_waits.hpp"
#include "session/refresh_token_store.hpp"
#include "session/session.hpp"
#include "shell/testing/recording_shell.hpp"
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
        poller(state, *client, session, waits.wait()) {
    session.subscribe([this](bool signed_in) { poller.follow(signed_in); });
  }

  // The poller's task ends on this thread, which runs the tasks.
  ~PollerFixture() {
    settle_while([this] { poller.stop(); });
  }

  shell::testing::RecordingCredentialStore keyring;
  std::unique_ptr<session::ServiceClient> client;
  session::RefreshTokenStore store;
  session::Session session;
  // The poller's own waits; a test may start it with others.
  testing::ManualWaits waits;
  AlertPoller poller;
};

boost::asio::awaitable<void> sign_in(session::Session& session, std::string refresh_token) {
  session::TokenPair pair{"a", std::move(refresh_token), 3600};
  static_cast<void>(co_await session.install_tokens(std::move(pair)));
}

TEST(AlertPoller, OnlyPlainIdsGoIntoTheEventsPath) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"a1", true},        {"AZaz09-", true},   {"9f1c-2b", true},   {"a_1", false},  {"a.1", false},
      {"\xc3\xa9t\xc3\xa9", false}, {"a/b", false}, {"a b", false},  {"a%2F", false}, {"a?x", false},
      {"..", false},       {"a\n", false},      {"\xef\xbd\x81", false},
  };
  for (const auto& [id, plain] : cases) EXPECT_EQ(is_plain_alert_id(id), plain) << id;
  EXPECT_EQ(alert_events_path("9f1c-2b"), "/v1/me/alerts/9f1c-2b/events");
}

TEST(AlertPoller, StartedSignedOutEndsAtOnceAndLeavesTheMarkAlone) {
  PollerFixture f;
  zenvaro::testing::TempFolder folder;
  f.shell.config_dir = folder.path();
  f.open_window("https://example.test/", true);
  testing::ManualWaits waits;
  f.poller.start(waits.wait());
  f.settle();
  EXPECT_FALSE(f.poller.running());
  EXPECT_TRUE(waits.asked().empty()) << "no wait while signed out";
  EXPECT_TRUE(f.alerts_checked()) << "the session's signal, not the poller, writes the mark";
  EXPECT_FALSE(std::filesystem::exists(folder.path() / seen_file_name)) << "nothing polled, nothing written";
}

TEST(AlertPoller, TwoStartsLeaveOnePollerThatFollowsTheSessionsSignal) {
  PollerFixture f(RunMode::normal, "r0");
  f.poller.start();
  f.poller.start();
  f.settle();
  EXPECT_TRUE(f.poller.running());
  EXPECT_EQ(f.waits.asked(), (std::vector<std::chrono::seconds>{20s})) << "the second start ended at once";

  // The sign-out ends the first delay without the wait passing.
  f.start(f.session.sign_out());
  f.settle();
  EXPECT_FALSE(f.poller.running());
  EXPECT_EQ(f.waits.asked().size(), 1U) << "no poll and no interval after the sign-out";

  // The next sign-in starts it again.
  f.start(sign_in(f.session, "r1"));
  f.settle();
  EXPECT_TRUE(f.poller.running());
  EXPECT_EQ(f.waits.asked(), (std::vector<std::chrono::seconds>{20s, 20s}));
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
  f.start(f.session.sign_out());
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

// The service for a poller that polls: a token for any POST, an alert list
// with nothing in it; `lists` counts the list requests.
boost::asio::awaitable<session::ApiResult<session::HttpAnswer>> empty_list(std::atomic<int>* lists,
                                                                           session::HttpRequest request) {
  if (request.method == "POST") {
    co_return session::HttpAnswer{200, R"({"access_token":"a","refresh_token":"r","expires_in":3600})"};
  }
  if (request.address.ends_with(alert_list_path)) {
    ++*lists;
    co_return session::HttpAnswer{200, R"({"items":[]})"};
  }
  co_return session::HttpAnswer{404, R"({"error":"not_found"})"};
}

// The program's own timer for the 900-second interval (the first delay is
// cut to nothing): a sign-out must end that wait at once. The case has a
// ctest timeout far below the interval (src/CMakeLists.txt), so a poller
// that waits it out fails there.
TEST(AlertPollerTimer, ASignOutEndsTheIntervalAtOnce) {
  std::atomic<int> lists{0};
  PollerFixture f(RunMode::normal, "r0",
                  [&lists](session::HttpRequest request) { return empty_list(&lists, std::move(request)); });
  std::vector<std::chrono::seconds> asked;
  f.poller.start([&asked](std::chrono::seconds duration) {
    asked.push_back(duration);
    return timer_wait(duration == first_poll_delay ? 0s : duration);
  });
  // Runs the tasks and the main thread in real time until `done`; bounded
  // beyond the interval, so that the ctest timeout ends a poller that waits.
  const auto run_until = [&f](const auto& done) {
    for (int round = 0; round < 100'000 && !done(); ++round) {
      f.tasks.restart();
      f.tasks.run_one_for(10ms);
      f.shell.run_dispatched();
    }
    return done();
  };
  ASSERT_TRUE(run_until([&asked] { return asked.size() == 2; }));
  EXPECT_EQ(asked, (std::vector<std::chrono::seconds>{20s, 900s}));
  EXPECT_EQ(lists.load(), 1);

  f.start(f.session.sign_out());
  ASSERT_TRUE(run_until([&f] { return !f.poller.running(); }));
  EXPECT_EQ(asked.size(), 2U) << "no wait after the sign-out";
  EXPECT_EQ(lists.load(), 1) << "no poll after the sign-out";
}

// What the poller's wait holds: the test watches it through a weak pointer,
// and `touched` tells whether the task went on after its wait.
struct WaitWatch {
  std::weak_ptr<int> held;
  std::atomic<int> begun{0};
  std::atomic<bool> touched{false};
};

boost::asio::awaitable<void> hold_and_wait(WaitWatch* watch, std::shared_ptr<int> resource,
                                           std::chrono::seconds duration) {
  watch->held = resource;
  ++watch->begun;
  co_await timer_wait(duration);
  watch->touched = true;
}

// Stopped while it waits on the runtime's threads, with the poller, its
// session and its client destroyed right after: the task has let go of what
// it held and nothing of it runs afterwards (ASan and TSan watch this case).
TEST(AlertPoller, StoppedWhileItWaitsReleasesWhatItHoldsAndTouchesNothingAfter) {
  async::Runtime runtime;
  shell::testing::RecordingShell shell;
  AppState state(shell, runtime.executor());
  WaitWatch watch;
  auto client = session::ServiceClient::over(&not_found);
  session::RefreshTokenStore store(nullptr);
  auto session = std::make_unique<session::Session>(*client, store, state.now, "r0");
  auto resource = std::make_shared<int>(7);
  auto poller = std::make_unique<AlertPoller>(
      state, *client, *session, [&watch, resource](std::chrono::seconds duration) {
        return hold_and_wait(&watch, resource, duration);
      });
  resource.reset();
  poller->start();
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (watch.begun.load() == 0 && std::chrono::steady_clock::now() < deadline) {
    if (shell.run_dispatched() == 0) std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(watch.begun.load(), 1);
  EXPECT_FALSE(watch.held.expired());

  poller.reset();
  session.reset();
  client.reset();
  EXPECT_TRUE(watch.held.expired()) << "the stopped task still holds its resource";
  std::this_thread::sleep_for(20ms);
  shell.run_dispatched();
  runtime.join();
  EXPECT_FALSE(watch.touched) << "the stopped task went on after its wait";
}

}  // namespace
}  // namespace zenvaro::alerts
