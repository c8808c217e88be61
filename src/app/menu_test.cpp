/*
 * Checks the menu's content as text rows and its commands through a fixture that records shell and
 * feature calls. MenuTest opens the window on a card page with a query and a fragment, so that
 * tests can tell a full address from a bare path. Commands go in by id through handle_menu_event,
 * as a chosen item would send them. The counters in the fixture add up over a test, so later
 * expectations include earlier clicks.
 */
#include "app/menu.hpp"

#include <gtest/gtest.h>

#include "app/testing/app_fixture.hpp"
#include "config/config.hpp"
#include "config/testing/service_origin.hpp"
#include "window/main_window_ops.hpp"

namespace zenvaro::app {
namespace {

using testing::AppFixture;
using config::testing::origin;

TEST(Menu, ContentAndOrder) {
  const shell::MenuBar bar = build_menu(true);
  std::vector<std::string> rows;
  for (const auto& menu : bar) {
    rows.push_back(menu.label);
    for (const auto& item : menu.items) {
      // A row reads label, id, accelerator and kind as a number, with "|x" added for a checked
      // item. The expected rows fix the numbers: 0 for a plain item, 1 for the check item, 2 for a
      // separator and 3 for the close item. Reordering the kinds would change them.
      rows.push_back("  " + item.label + "|" + item.id + "|" + item.accelerator + "|" +
                     std::to_string(static_cast<int>(item.kind)) + (item.checked ? "|x" : ""));
    }
  }
  const std::string host(config::service_host);
  const std::vector<std::string> expected = {
      "&File", "  &Home|go:/|Alt+Home|0", "  &Search|go:/search|Ctrl+Shift+F|0", "  |||2",
      "  &Close window|||3", "  &Quit Zenvaro|quit|Ctrl+Q|0",
      "&View", "  &Back|back||0", "  &Forward|forward||0", "  &Reload|reload||0", "  |||2",
      "  Full &screen|fullscreen|F11|0",
      "&Go", "  &Sets|go:/sets||0", "  &Collection|go:/collection||0", "  &Watchlist|go:/collection/watchlist||0",
      "  Price &alerts|go:/collection/alerts||0", "  |||2", "  Your &account|go:/account||0",
      "&Account", "  Sign &in with your browser\xe2\x80\xa6|signin-browser||0",
      "  Price-alert &notifications on this PC|alerts-toggle||1|x", "  Zenvaro &Pro\xe2\x80\xa6|go:/account||0",
      "  |||2", "  Sign &out|signout||0",
      "&Help", "  Check for &updates\xe2\x80\xa6|updates||0", "  Open " + host + " in your &browser|browser||0",
      "  |||2", "  About the &data|go:/about||0", "  &Privacy|go:/privacy||0", "  &Terms|go:/terms||0",
      "  |||2", "  About Zenvaro for &Windows|about||0"};
  EXPECT_EQ(rows, expected);
  // Position 3 is the Account menu and 1 its price-alert item; both indexes must follow if the
  // menu is rearranged.
  EXPECT_FALSE(build_menu(false)[3].items[1].checked);
}

struct MenuTest : ::testing::Test {
  MenuTest() { f.open_window(origin + "/cards/9?sort=price#top"); }
  AppFixture f;
};

TEST_F(MenuTest, GoItemsLoadServicePages) {
  handle_menu_event(f.app, "go:/");
  handle_menu_event(f.app, "go:/account");
  handle_menu_event(f.app, "go:");
  // An unknown id is ignored, so four events leave three navigations.
  handle_menu_event(f.app, "nonsense");
  f.settle();
  // "go:" alone names the empty path, which site_url turns into the root.
  EXPECT_EQ(f.shell.navigations, (std::vector<std::string>{origin + "/", origin + "/account", origin + "/"}));
  EXPECT_EQ(f.shell.focus_calls, 0);
}

TEST_F(MenuTest, BrowserCommands) {
  handle_menu_event(f.app, "back");
  handle_menu_event(f.app, "forward");
  handle_menu_event(f.app, "reload");
  // The same id is sent twice because the handler flips the state the shell reports: on first,
  // then off again.
  handle_menu_event(f.app, "fullscreen");
  EXPECT_TRUE(f.shell.fullscreen);
  handle_menu_event(f.app, "fullscreen");
  EXPECT_FALSE(f.shell.fullscreen);
  EXPECT_EQ(f.shell.scripts, (std::vector<std::string>{"history.back()", "history.forward()"}));
  EXPECT_EQ(f.shell.reloads, 1);
  handle_menu_event(f.app, "quit");
  EXPECT_EQ(f.shell.exit_status, 0);
}

TEST_F(MenuTest, OpenInBrowserUsesTheServicePageOrTheRoot) {
  handle_menu_event(f.app, "browser");
  // The window now shows a page that is not the service's, which makes the handler fall back to
  // the root.
  f.shell.address = "zenvaro-asset://localhost/index.html#/";
  handle_menu_event(f.app, "browser");
  EXPECT_EQ(f.shell.opened_externally,
            (std::vector<std::string>{origin + "/cards/9?sort=price#top", origin + "/"}));
}

TEST_F(MenuTest, SignInReturnsToThePagePathOnly) {
  handle_menu_event(f.app, "signin-browser");
  f.shell.address = "https://elsewhere.example/x";
  handle_menu_event(f.app, "signin-browser");
  f.settle();
  // Each row holds the provider and the return path, with "-" where the menu named no provider.
  // The first path has lost its query and fragment; the second is the fallback for a foreign page.
  EXPECT_EQ(f.features.sign_ins, (std::vector<std::string>{"- /cards/9", "- /"}));
}

TEST_F(MenuTest, AlertsToggleFollowsTheSessionNotTheMark) {
  // Signed out: the shell flipped the mark on click; the program shows the
  // session's state again (the menu writes no mark) and sign-in starts.
  f.shell.set_menu_checked(window::alerts_toggle_id, true);
  handle_menu_event(f.app, "alerts-toggle");
  f.settle();
  EXPECT_EQ(f.features.state_shows, 1);
  // The mark is still the one set by hand, as the features here only count the request to show the
  // state.
  EXPECT_TRUE(f.alerts_checked()) << "only the program's signal writes the mark";
  EXPECT_EQ(f.features.sign_ins, (std::vector<std::string>{"- /collection/alerts"}));

  // Signed in: the click signs out, and the sign-out (not the menu) owns the mark.
  f.features.signed_in_now = true;
  handle_menu_event(f.app, "alerts-toggle");
  f.settle();
  EXPECT_EQ(f.features.sign_outs, 1);
  EXPECT_EQ(f.features.state_shows, 1) << "the sign-out's signal shows the state";
  EXPECT_EQ(f.features.sign_ins.size(), 1U) << "no second sign-in";
  EXPECT_TRUE(f.shell.navigations.empty()) << "the page stays where it is";
}

TEST_F(MenuTest, SetAlertsCheckedWithoutWindowDoesNothing) {
  AppFixture empty;
  // This fixture never opened a window, and the call only has to return. The next call, with a
  // window, shows that the mark does get written.
  window::set_alerts_checked(empty.state, true);
  window::set_alerts_checked(f.state, true);
  EXPECT_TRUE(f.alerts_checked());
}

TEST(Menu, AboutBox) {
  const shell::MessageBox box = about_box();
  EXPECT_EQ(box.title, "About Zenvaro");
  // The box names no buttons of its own, in contrast to the provider notice, whose answer matters.
  EXPECT_TRUE(box.buttons.empty());
  const std::string host(config::service_host);
  EXPECT_EQ(box.text, "Zenvaro for Windows 1.0.0\n\nThe " + host +
                          " trading-card price guide in its own window: same account, same Pro.\n\n"
                          "https://" + host + " \xc2\xb7 support@" + host);
}

}  // namespace
}  // namespace zenvaro::app
