/*
 * Tests the setup step and the first page address against a fixture in place of the real shell.
 * The actions are replaced by counters, so each test sees which background work was started. run
 * itself is not called here, as it ends the process.
 */
#include "lib/startup.hpp"

#include <gtest/gtest.h>

#include "app/deep_link_events.hpp"
#include "app/testing_fixture.hpp"
#include "config/config.hpp"

namespace zenvaro::lib {
namespace {

using app::testing::AppFixture;
// The page's path and query travel after the "#", so expected values are this prefix plus a path.
const std::string launcher = std::string(config::local_asset_scheme) + "://localhost/index.html#";

TEST(Startup, FirstPageCarriesTheDeepLinkWithoutItsFragment) {
  // The sign-in link is not a page to open and falls back to the root. In the last case the url
  // value is decoded once: "%2526" becomes "%26", which must stay encoded or "b" would turn into a
  // separate parameter.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, launcher + "/"},
      {{"zenvaro://cards/123?x=1#top"}, launcher + "/cards/123?x=1"},
      {{"zenvaro://auth/login"}, launcher + "/"},
      {{"zenvaro://open?url=https%3A%2F%2F" + std::string(config::service_host) + "%2Fsets%3Fq%3Da%2526b"},
       launcher + "/sets?q=a%26b"},
  };
  for (const auto& [links, expected] : cases) {
    AppFixture f;
    f.state.current_deep_links.with([&](std::vector<std::string>& current) { current = links; });
    EXPECT_EQ(first_page_address(f.state), expected);
  }
}

TEST(Startup, SetupOpensTheLauncherAndSubscribesDeepLinks) {
  AppFixture f;
  // A start-up deep link is announced before any listener exists.
  app::announce_deep_link(f.state, "zenvaro://sets");
  // setup returns an error text on failure, so an empty result means success.
  ASSERT_FALSE(setup(f.state).has_value());
  EXPECT_EQ(f.shell.window_options.first_page, launcher + "/sets");
  EXPECT_FALSE(f.alerts_checked());
  EXPECT_TRUE(f.shell.agent.ends_with(" ZenvaroWindows/1.0.0"));
  f.settle();
  EXPECT_TRUE(f.shell.navigations.empty()) << "the start-up deep link opens once, through the launcher";
  // The listener exists by now, so this link navigates straight to the service instead of going
  // through the launcher.
  app::announce_deep_link(f.state, "zenvaro://about");
  f.settle();
  EXPECT_EQ(f.shell.navigations, (std::vector<std::string>{config::service_origin() + "/about"}));
}

TEST(Startup, SignedInStartChecksTheAlertItemAndStartsThePoller) {
  AppFixture f;
  int pollers = 0;
  // Must be set before setup, which calls the action during the call and skips it when empty.
  f.state.actions.run_alert_poller = [&] { ++pollers; };
  f.state.signed_in = true;
  ASSERT_FALSE(setup(f.state).has_value());
  EXPECT_TRUE(f.alerts_checked());
  EXPECT_EQ(pollers, 1);
}

TEST(Startup, SelfCheckModeStartsOnlyTheRunner) {
  AppFixture f(std::make_shared<smoke::SelfCheckState>("report.json"));
  int runners = 0;
  int pollers = 0;
  f.state.actions.run_self_check = [&] { ++runners; };
  f.state.actions.run_alert_poller = [&] { ++pollers; };
  f.state.actions.check_for_updates = [](bool) -> boost::asio::awaitable<void> {
    ADD_FAILURE() << "no update check in self-check mode";
    co_return;
  };
  // Signed in on purpose: otherwise the poller would stay at zero for that reason and the test
  // would prove nothing about the mode.
  f.state.signed_in = true;
  ASSERT_FALSE(setup(f.state).has_value());
  f.settle();
  EXPECT_EQ(runners, 1);
  EXPECT_EQ(pollers, 0);
}

}  // namespace
}  // namespace zenvaro::lib
