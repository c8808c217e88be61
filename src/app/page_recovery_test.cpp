/*
 * Ends the web process or fails a load under a window with a recording shell, then checks whether
 * the page was reloaded or the launcher shown in its place. Both ways are dispatched, so each test
 * settles before it reads the records. The number of reloads depends on the fixture's clock, which
 * stands still unless a test moves it.
 */
#include "app/page_recovery.hpp"

#include <gtest/gtest.h>

#include "app/navigation.hpp"
#include "app/testing/app_fixture.hpp"
#include "config/testing/service_origin.hpp"

namespace zenvaro::app {
namespace {

using config::testing::origin;
using testing::AppFixture;

// Ends in `#` because the fragment that follows is the path to wait on, such as `/sets?q=a%26b`.
constexpr char waiting_launcher[] = "zenvaro-asset://localhost/index.html?waiting#";

struct PageRecoveryTest : ::testing::Test {
  PageRecoveryTest() {
    f.open_window(origin + "/sets?q=a%26b");
    // The finished load marks the site as shown; without it `handle_page_failed` would answer
    // false for each address.
    handle_page_loaded(f.app, *f.actions, f.shell.address, shell::LoadEvent::finished);
  }
  AppFixture f;
};

TEST_F(PageRecoveryTest, TwoLostProcessesAMinuteComeBackThenTheLauncherWaits) {
  handle_web_process_ended(f.app);
  f.settle();
  EXPECT_EQ(f.shell.reloads, 1);
  f.now += std::chrono::seconds(30);
  handle_web_process_ended(f.app);
  f.settle();
  EXPECT_EQ(f.shell.reloads, 2);
  // The endings fall at 0, 30 and 59 s, so both earlier reloads still count against this one.
  f.now += std::chrono::seconds(29);
  handle_web_process_ended(f.app);
  f.settle();
  EXPECT_EQ(f.shell.reloads, 2) << "a third within a minute";
  EXPECT_EQ(f.shell.navigations, (std::vector<std::string>{waiting_launcher + std::string("/sets?q=a%26b")}));

  // A minute after the first, one more comes back by itself.
  f.now += std::chrono::seconds(1);
  // At 60 s the first reload no longer counts, and the refused one at 59 s never did, which leaves
  // one of two used.
  handle_web_process_ended(f.app);
  f.settle();
  EXPECT_EQ(f.shell.reloads, 3);
}

TEST_F(PageRecoveryTest, TheLauncherWaitsOnThePageTheWindowWasOpening) {
  // Two endings at the same instant use up both reloads, so each case below goes to the launcher.
  handle_web_process_ended(f.app);
  handle_web_process_ended(f.app);
  f.settle();
  const std::pair<std::string, std::string> cases[] = {
      {"zenvaro-asset://localhost/index.html#/cards/go-1?x=%26", "/cards/go-1?x=%26"},
      {"zenvaro-asset://localhost/index.html?waiting#/sets", "/sets"},
      {"https://elsewhere.example/x", "/"},
      {"", "/"},
  };
  for (const auto& [shown, fragment] : cases) {
    f.shell.navigations.clear();
    f.shell.address = shown;
    handle_web_process_ended(f.app);
    f.settle();
    EXPECT_EQ(f.shell.navigations, (std::vector<std::string>{waiting_launcher + fragment})) << shown;
  }
}

TEST_F(PageRecoveryTest, AFailedPageOfTheSiteGivesWayToTheLauncher) {
  EXPECT_TRUE(handle_page_failed(f.app, origin + "/cards/go-1?x=1"));
  // Another site is never shown in the launcher: the engine reports it.
  EXPECT_FALSE(handle_page_failed(f.app, "https://elsewhere.example/"));
  EXPECT_FALSE(handle_page_failed(f.app, "zenvaro-asset://localhost/index.html#/"));
  f.settle();
  EXPECT_EQ(f.shell.navigations, (std::vector<std::string>{waiting_launcher + std::string("/cards/go-1?x=1")}));
}

// The launcher's own finished load doesn't count as showing the site.
TEST(PageRecovery, BeforeTheSiteWasShownTheLauncherIsInCharge) {
  AppFixture f;
  f.open_window("zenvaro-asset://localhost/index.html#/");
  handle_page_loaded(f.app, *f.actions, f.shell.address, shell::LoadEvent::finished);
  EXPECT_FALSE(handle_page_failed(f.app, origin + "/"));
  f.settle();
  EXPECT_TRUE(f.shell.navigations.empty());
}

}  // namespace
}  // namespace zenvaro::app
