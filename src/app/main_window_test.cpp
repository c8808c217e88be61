/*
 * Checks the title and user-agent rules on plain strings, then drives window creation and second
 * launches through a fixture whose shell records what it was asked to do. Tests that need a window
 * open it first, act through the hooks or handle_second_instance, and read the recorded options,
 * navigations and focus calls. The deep-link tests call settle before they look at the
 * navigations.
 */
#include "app/main_window.hpp"

#include <gtest/gtest.h>

#include "app/deep_link_events.hpp"
#include "app/testing/app_fixture.hpp"
#include "config/testing/service_origin.hpp"

namespace zenvaro::app {
namespace {

using testing::AppFixture;
using config::testing::origin;

TEST(MainWindow, TitleRule) {
  // The white space includes multi-byte characters: the fourth title is only an em space and a
  // no-break space, so it trims to nothing, and the last one loses an ideographic space at its
  // end. The two "http" rows and "HTTP status" pin down that the address check follows the trim
  // and minds case.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"  Sets \xc2\xb7 Zenvaro\t", "Sets \xc2\xb7 Zenvaro"},
      {"", "Zenvaro"},
      {"   ", "Zenvaro"},
      {"\xe2\x80\x83\xc2\xa0", "Zenvaro"},
      {"https://zenvaro.test/sets", "Zenvaro"},
      {" http", "Zenvaro"},
      {"HTTP status", "HTTP status"},
      {"Caf\xc3\xa9 \xe3\x80\x80", "Caf\xc3\xa9"},
  };
  for (const auto& [title, expected] : cases) EXPECT_EQ(window_title_for(title), expected) << title;
}

TEST(MainWindow, UserAgentCarriesTheTokenOnce) {
  const std::string base = "Mozilla/5.0 AppleWebKit/605.1.15";
  const std::string once = user_agent_with_token(base);
  EXPECT_EQ(once, base + " ZenvaroWindows/1.0.0");
  EXPECT_EQ(user_agent_with_token(once), once);
}

TEST(MainWindow, CreationParametersAndHooks) {
  AppFixture f;
  f.open_window("zenvaro-asset://localhost/index.html#/");
  apply_web_view_settings(f.state);
  // The second call is deliberate: it must leave the agent as it is. The find and rfind comparison
  // below holds only when the token occurs once.
  apply_web_view_settings(f.state);
  const auto& options = f.shell.window_options;
  EXPECT_EQ(options.title, "Zenvaro");
  EXPECT_EQ(options.width, 1280);
  EXPECT_EQ(options.height, 820);
  EXPECT_EQ(options.min_width, 860);
  EXPECT_EQ(options.min_height, 560);
  EXPECT_EQ(options.background_rgb, 0x05070fu);
  EXPECT_TRUE(options.visible);
  EXPECT_TRUE(options.remember_placement);
  EXPECT_TRUE(f.shell.agent.ends_with(" ZenvaroWindows/1.0.0"));
  EXPECT_EQ(f.shell.agent.find("ZenvaroWindows/"), f.shell.agent.rfind("ZenvaroWindows/"));
  f.shell.hooks.title_changed("  Sets  ");
  EXPECT_EQ(f.shell.title, "Sets");
  // Both answers come through the hook itself, so this also shows that the window was wired to the
  // navigation policy.
  EXPECT_FALSE(f.shell.hooks.navigation("file:///etc/hosts", shell::window_request));
  EXPECT_TRUE(f.shell.hooks.navigation(origin + "/", shell::window_request));
}

TEST(MainWindow, HiddenAndForgetfulInSelfCheckMode) {
  self_check::SelfCheckState recorder("");
  AppFixture f(&recorder);
  f.open_window("zenvaro-asset://localhost/index.html#/");
  EXPECT_FALSE(f.shell.window_options.visible);
  EXPECT_FALSE(f.shell.window_options.remember_placement);
}

TEST(DeepLinkEvents, SecondLaunches) {
  AppFixture f;
  f.open_window(origin + "/");
  handle_second_instance(f.state, {"zenvaro", "zenvaro://sets"});
  f.settle();
  EXPECT_EQ(f.shell.navigations, (std::vector<std::string>{origin + "/sets"}));
  EXPECT_EQ(f.shell.focus_calls, 1);

  // None of these three may navigate: the first has no link, the second has an argument too many,
  // and the third names an address that maps to no service page. Focus still rises from 1 to 4.
  handle_second_instance(f.state, {"zenvaro"});
  handle_second_instance(f.state, {"zenvaro", "zenvaro://sets", "extra"});
  handle_second_instance(f.state, {"zenvaro", "zenvaro://auth/login"});
  f.settle();
  EXPECT_EQ(f.shell.navigations.size(), 1u);
  EXPECT_EQ(f.shell.focus_calls, 4) << "each launch still raises the window";
}

TEST(DeepLinkEvents, SecondLaunchWithBytesThatAreNotUtf8) {
  AppFixture f;
  f.open_window(origin + "/");
  handle_second_instance(f.state, {"zenvaro", "zenvaro://sets/\xFF"});
  // Refused for its count of arguments, not for its bytes. The launch above has a single link,
  // whose stray byte 0xFF arrives percent-encoded as %FF.
  handle_second_instance(f.state, {"zenvaro\xFE", "zenvaro://sets/\xC3", "\xFF"});
  f.settle();
  EXPECT_EQ(f.shell.navigations, (std::vector<std::string>{origin + "/sets/%FF"}));
  EXPECT_EQ(f.shell.focus_calls, 2);
}

TEST(DeepLinkEvents, OnlyLinksThatMapToAServicePageOpen) {
  AppFixture f;
  f.open_window(origin + "/");
  // Only the cards link gets through, and it keeps its query and fragment; the other two raise the
  // window and do nothing more.
  for (const std::string link : {"zenvaro://auth/x", "zenvaro://oauth/token", "zenvaro://cards/1?x=1#top"}) {
    handle_second_instance(f.state, {"zenvaro", link});
  }
  f.settle();
  EXPECT_EQ(f.shell.navigations, (std::vector<std::string>{origin + "/cards/1?x=1#top"}));
  EXPECT_EQ(f.shell.focus_calls, 3);
}

}  // namespace
}  // namespace zenvaro::app
