#include "app/navigation.hpp"

#include <gtest/gtest.h>

#include "app/testing/app_fixture.hpp"
#include "config/config.hpp"
#include "config/testing/service_origin.hpp"
#include "window/main_window_ops.hpp"

namespace zenvaro::app {
namespace {

using testing::AppFixture;
using config::testing::origin;

// A request of the service's own page, made by its script.
const shell::Requester from_page{origin + "/sets", false};

struct NavigationTest : ::testing::Test {
  NavigationTest() { f.open_window(origin + "/sets"); }
  AppFixture f;
};

// The shell asks which web addresses the hook would let through before it
// knows whether the page or one of its frames navigates.
TEST_F(NavigationTest, ProceedsAnswersAsTheHookDoes) {
  const std::vector<std::string> addresses = {
      origin + "/cards/1",
      origin + "/auth/logout",
      origin + "/auth/login",
      "http://" + std::string(config::service_host) + "/x",
      "https://elsewhere.example/x",
      "https://accounts.google.com/signin",
      "https://checkout.stripe.com/c/pay/x",
      "http://127.0.0.1:9/",
      origin + "/download/x",
      "about:blank",
      "about:srcdoc",
      "zenvaro://sets"};
  for (const std::string& address : addresses) {
    EXPECT_EQ(navigation_proceeds(address), handle_navigation(f.app, address)) << address;
  }
}

TEST_F(NavigationTest, HooksCarryOutEachDecision) {
  EXPECT_TRUE(handle_navigation(f.app, origin + "/cards/1"));
  EXPECT_FALSE(handle_navigation(f.app, "https://elsewhere.example/x"));
  EXPECT_FALSE(handle_navigation(f.app, "mailto:a@b.example"));
  EXPECT_FALSE(handle_navigation(f.app, "file:///etc/hosts"));
  EXPECT_FALSE(handle_navigation(f.app, "http://127.0.0.1:9/"));
  EXPECT_FALSE(handle_navigation(f.app, "zenvaro://sets"));
  EXPECT_FALSE(handle_navigation(f.app, origin + "/auth/login?provider=apple&return_to=%2Fcollection"));
  f.settle();
  EXPECT_EQ(f.shell.opened_externally, (std::vector<std::string>{"https://elsewhere.example/x", "mailto:a@b.example"}));
  EXPECT_EQ(f.shell.navigations, (std::vector<std::string>{origin + "/sets"}));
  EXPECT_EQ(f.features.sign_ins, (std::vector<std::string>{"apple /collection"}));
  EXPECT_TRUE(f.shell.messages.empty());
}

TEST_F(NavigationTest, SignOutLinkProceedsAndSignsOutNatively) {
  f.open_window(origin + "/", true);
  EXPECT_TRUE(handle_navigation(f.app, origin + "/auth/logout"));
  f.settle();
  EXPECT_EQ(f.features.sign_outs, 1);
}

TEST_F(NavigationTest, ProviderNoticeOffersTheAccountPage) {
  EXPECT_FALSE(handle_navigation(f.app, "https://accounts.google.com/o/oauth2"));
  ASSERT_EQ(f.shell.messages.size(), 1u);
  const auto& box = f.shell.messages[0].box;
  EXPECT_EQ(box.title, "Zenvaro");
  EXPECT_EQ(box.buttons, (std::vector<std::string>{"Open " + std::string(config::service_host) + " in browser", "Close"}));
  EXPECT_NE(box.text.find("Account \xe2\x86\x92 Sign in with your browser."), std::string::npos);
  f.shell.messages[0].answer(false);
  EXPECT_TRUE(f.shell.opened_externally.empty());
  f.shell.messages[0].answer(true);
  EXPECT_EQ(f.shell.opened_externally, (std::vector<std::string>{origin + "/account"}));
}

TEST_F(NavigationTest, NewWindowRequestsStayInTheWindow) {
  handle_new_window(f.app, origin + "/about", from_page);
  handle_new_window(f.app, "https://elsewhere.example/", from_page);
  handle_new_window(f.app, "about:blank", from_page);
  f.settle();
  EXPECT_EQ(f.shell.navigations, (std::vector<std::string>{origin + "/about"}));
  EXPECT_EQ(f.shell.opened_externally, (std::vector<std::string>{"https://elsewhere.example/"}));
}

// Another site's frame reaches no native action by script: no sign-out, no
// sign-in, no browser, no notice, no navigation of the window.
TEST_F(NavigationTest, AnotherSitesFrameActsOnlyOnTheUsersClick) {
  f.open_window(origin + "/", true);
  const std::string frame_site = "https://" + std::string(config::service_host) + ":8443/";
  const std::vector<std::string> requests = {origin + "/auth/logout", origin + "/auth/login",
                                             "https://elsewhere.example/w", "https://accounts.google.com/signin",
                                             origin + "/sets", "mailto:a@b.example", "zenvaro://sets"};
  for (const shell::Requester& requester : {shell::Requester{frame_site + "frame", false},
                                            shell::Requester{"", false}}) {
    for (const std::string& address : requests) handle_new_window(f.app, address, requester);
  }
  f.settle();
  EXPECT_EQ(f.features.sign_outs, 0);
  EXPECT_TRUE(f.features.sign_ins.empty());
  EXPECT_TRUE(f.shell.opened_externally.empty());
  EXPECT_TRUE(f.shell.messages.empty());
  EXPECT_TRUE(f.shell.navigations.empty());

  // With the user's click in that frame, as the page's own request.
  handle_new_window(f.app, "https://elsewhere.example/w", shell::Requester{frame_site, true});
  handle_new_window(f.app, origin + "/sets", shell::Requester{frame_site, true});
  f.settle();
  EXPECT_EQ(f.shell.opened_externally, (std::vector<std::string>{"https://elsewhere.example/w"}));
  EXPECT_EQ(f.shell.navigations, (std::vector<std::string>{origin + "/sets"}));
}

TEST_F(NavigationTest, HandsOutWhatTheWebViewCannotShowAndTheHookSendsAway) {
  for (const std::string& address : std::vector<std::string>{"mailto:a@b.example", "tel:+15550100", "zenvaro://sets"}) {
    EXPECT_TRUE(navigation_hands_out(address)) << address;
  }
  for (const std::string& address : std::vector<std::string>{"https://elsewhere.example/", "about:blank",
                                                             "file:///etc/hosts", "zenvaro-asset://localhost/index.html#/",
                                                             origin + "/auth/logout"}) {
    EXPECT_FALSE(navigation_hands_out(address)) << address;
  }
}

TEST_F(NavigationTest, CheckoutReloadsOnReturnWithinItsWindow) {
  EXPECT_FALSE(handle_navigation(f.app, "https://checkout.stripe.com/c/pay/1"));
  EXPECT_EQ(f.shell.opened_externally.size(), 1u);
  handle_focus_gained(f.app);
  EXPECT_EQ(f.shell.reloads, 1);
  f.now += std::chrono::seconds(14);
  handle_focus_gained(f.app);
  EXPECT_EQ(f.shell.reloads, 1) << "second focus within 15 s";
  f.now += std::chrono::seconds(1);
  handle_focus_gained(f.app);
  EXPECT_EQ(f.shell.reloads, 2);
  f.shell.address = "zenvaro-asset://localhost/index.html";
  f.now += std::chrono::seconds(20);
  handle_focus_gained(f.app);
  EXPECT_EQ(f.shell.reloads, 2) << "not on a service page";
  f.shell.address = origin + "/account";
  f.now += std::chrono::seconds(1800);
  handle_focus_gained(f.app);
  EXPECT_EQ(f.shell.reloads, 2) << "checkout window lapsed";
}

TEST_F(NavigationTest, FocusWithoutCheckoutDoesNothing) {
  handle_focus_gained(f.app);
  EXPECT_EQ(f.shell.reloads, 0);
}

TEST_F(NavigationTest, RunOnSiteWaitsForAServicePage) {
  f.shell.address = "zenvaro-asset://localhost/index.html#/";
  f.site.run_on_site("first()");
  f.site.run_on_site("second()");
  f.settle();
  EXPECT_EQ(f.shell.navigations, (std::vector<std::string>{origin + "/", origin + "/"}));
  EXPECT_TRUE(f.shell.scripts.empty());
  handle_page_loaded(f.app, origin + "/", shell::LoadEvent::started);
  handle_page_loaded(f.app, "https://elsewhere.example/", shell::LoadEvent::finished);
  EXPECT_TRUE(f.shell.scripts.empty());
  handle_page_loaded(f.app, origin + "/collection", shell::LoadEvent::finished);
  handle_page_loaded(f.app, origin + "/collection", shell::LoadEvent::finished);
  EXPECT_EQ(f.shell.scripts, (std::vector<std::string>{"second()"}));
}

TEST_F(NavigationTest, RunOnSiteRunsAtOnceOnAServicePage) {
  f.site.run_on_site("now()");
  f.settle();
  EXPECT_EQ(f.shell.scripts, (std::vector<std::string>{"now()"}));
  EXPECT_TRUE(f.shell.navigations.empty());
}

TEST_F(NavigationTest, NavigateWindowIgnoresOtherSites) {
  window::navigate_window(f.state, *url::parse("https://elsewhere.example/"));
  window::navigate_window(f.state, *url::parse("http://" + std::string(config::service_host) + "/"));
  f.settle();
  EXPECT_TRUE(f.shell.navigations.empty());
}

TEST(NavigationSelfCheck, RecordsAndNeverLeavesTheWindow) {
  auto recorder = std::make_shared<self_check::SelfCheckState>("report.json");
  AppFixture f(recorder.get());
  f.open_window(origin + "/");
  EXPECT_TRUE(handle_navigation(f.app, origin + "/auth/logout"));
  EXPECT_FALSE(handle_navigation(f.app, "https://elsewhere.example/"));
  EXPECT_FALSE(handle_navigation(f.app, "https://accounts.google.com/"));
  EXPECT_FALSE(handle_navigation(f.app, origin + "/auth/login?provider=google"));
  EXPECT_FALSE(handle_navigation(f.app, "zenvaro://sets"));
  handle_new_window(f.app, "https://elsewhere.example/w", shell::Requester{origin + "/", false});
  handle_page_loaded(f.app, origin + "/sets", shell::LoadEvent::finished);
  f.settle();
  EXPECT_TRUE(f.shell.opened_externally.empty());
  EXPECT_TRUE(f.shell.messages.empty());
  EXPECT_TRUE(f.features.sign_ins.empty());
  EXPECT_EQ(f.shell.navigations, (std::vector<std::string>{origin + "/sets"}));

  const auto events = recorder->events();
  ASSERT_EQ(events.size(), 8u);
  EXPECT_EQ(events[0]["decision"], "sign-out");
  EXPECT_EQ(events[1]["decision"]["external"], "https://elsewhere.example/");
  EXPECT_EQ(events[2]["decision"]["provider-page"], "https://accounts.google.com/");
  EXPECT_EQ(events[3]["decision"]["browser-sign-in"]["provider"], "google");
  EXPECT_EQ(events[3]["decision"]["browser-sign-in"]["return_to"], "/");
  EXPECT_EQ(events[4]["decision"]["navigate"], origin + "/sets");
  EXPECT_EQ(events[5]["kind"], "new-window");
  EXPECT_EQ(events[6]["kind"], "navigation") << "a refused new window is also handled as a navigation";
  EXPECT_EQ(events[7]["kind"], "loaded");
  EXPECT_FALSE(events[7].contains("decision"));
  EXPECT_EQ(recorder->loaded_addresses(), (std::vector<std::string>{origin + "/sets"}));
}

}  // namespace
}  // namespace zenvaro::app
