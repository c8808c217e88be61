/*
 * Feeds addresses, window requests, page loads and focus changes to the navigation hooks and
 * compares what a recording shell and recorded feature calls picked up. Some effects are there
 * when the hook returns, while others are dispatched and appear after `f.settle()`, so a test that
 * expects nothing settles first to make the empty lists meaningful. Time is `f.now`, which moves
 * when a test advances it. The last two tests put the self-check's recording actions behind the
 * same hooks, to show that the decisions match while the effects are withheld.
 */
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

// Each test starts on a page of the service with empty records, because googletest builds a new
// fixture per test and opening the window adds nothing to `navigations`.
struct NavigationTest : ::testing::Test {
  NavigationTest() { f.open_window(origin + "/sets"); }
  AppFixture f;
};

// The shell asks which web addresses the hook would let through before it
// knows whether the page or one of its frames navigates.
TEST_F(NavigationTest, ProceedsAnswersAsTheHookDoes) {
  // One address or more for each way out: the service's pages, its sign-in and sign-out, its host
  // over plain http, other sites, a sign-in provider, checkout, loopback, a download, the `about:`
  // pages and the app's own scheme.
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
    // Just the two answers are compared here, so a rule changed in one place and not in the other
    // fails with the address printed. The hook also acts on what it refuses, which this test
    // leaves unread.
    EXPECT_EQ(navigation_proceeds(address), handle_navigation(*f.actions, address)) << address;
  }
}

TEST_F(NavigationTest, HooksCarryOutEachDecision) {
  EXPECT_TRUE(handle_navigation(*f.actions, origin + "/cards/1"));
  EXPECT_FALSE(handle_navigation(*f.actions, "https://elsewhere.example/x"));
  EXPECT_FALSE(handle_navigation(*f.actions, "mailto:a@b.example"));
  EXPECT_FALSE(handle_navigation(*f.actions, "file:///etc/hosts"));
  EXPECT_FALSE(handle_navigation(*f.actions, "http://127.0.0.1:9/"));
  EXPECT_FALSE(handle_navigation(*f.actions, "zenvaro://sets"));
  // `return_to` arrives percent-encoded and is decoded on the way: `%2Fcollection` is recorded as
  // `/collection`.
  EXPECT_FALSE(handle_navigation(*f.actions, origin + "/auth/login?provider=apple&return_to=%2Fcollection"));
  f.settle();
  // The `file:` and loopback addresses are missing from this list and from the navigations below:
  // they are refused without being handed to anyone.
  EXPECT_EQ(f.shell.opened_externally, (std::vector<std::string>{"https://elsewhere.example/x", "mailto:a@b.example"}));
  EXPECT_EQ(f.shell.navigations, (std::vector<std::string>{origin + "/sets"}));
  EXPECT_EQ(f.features.sign_ins, (std::vector<std::string>{"apple /collection"}));
  EXPECT_TRUE(f.shell.messages.empty());
}

// Sign-out is the one decision that does both: the hook answers true, so the page's own request
// still reaches the service, and the native sign-out starts beside it.
TEST_F(NavigationTest, SignOutLinkProceedsAndSignsOutNatively) {
  f.open_window(origin + "/", true);
  EXPECT_TRUE(handle_navigation(*f.actions, origin + "/auth/logout"));
  f.settle();
  EXPECT_EQ(f.features.sign_outs, 1);
}

TEST_F(NavigationTest, ProviderNoticeOffersTheAccountPage) {
  EXPECT_FALSE(handle_navigation(*f.actions, "https://accounts.google.com/o/oauth2"));
  // Asserted before the index below, which would be out of range on an empty list. No settling is
  // needed, as the notice is shown within the hook.
  ASSERT_EQ(f.shell.messages.size(), 1u);
  const auto& box = f.shell.messages[0].box;
  EXPECT_EQ(box.title, "Zenvaro");
  EXPECT_EQ(box.buttons, (std::vector<std::string>{"Open " + std::string(config::service_host) + " in browser", "Close"}));
  // The escaped bytes are the UTF-8 form of a right arrow.
  EXPECT_NE(box.text.find("Account \xe2\x86\x92 Sign in with your browser."), std::string::npos);
  // False stands for "Close" and true for the first button. Both are tried on the same box, so the
  // answer callback has to bear a second call.
  f.shell.messages[0].answer(false);
  EXPECT_TRUE(f.shell.opened_externally.empty());
  f.shell.messages[0].answer(true);
  EXPECT_EQ(f.shell.opened_externally, (std::vector<std::string>{origin + "/account"}));
}

// The service's own page replaces the one in the main window, another site goes to the browser,
// and `about:blank` leaves no trace in either list.
TEST_F(NavigationTest, NewWindowRequestsStayInTheWindow) {
  handle_new_window(f.app, *f.actions, origin + "/about", from_page);
  handle_new_window(f.app, *f.actions, "https://elsewhere.example/", from_page);
  handle_new_window(f.app, *f.actions, "about:blank", from_page);
  f.settle();
  EXPECT_EQ(f.shell.navigations, (std::vector<std::string>{origin + "/about"}));
  EXPECT_EQ(f.shell.opened_externally, (std::vector<std::string>{"https://elsewhere.example/"}));
}

// Another site's frame reaches no native action by script: no sign-out, no
// sign-in, no browser, no notice, no navigation of the window.
TEST_F(NavigationTest, AnotherSitesFrameActsOnlyOnTheUsersClick) {
  f.open_window(origin + "/", true);
  // Same host but another port, which makes it a different origin: comparing host names alone
  // would take this frame for the service's page.
  const std::string frame_site = "https://" + std::string(config::service_host) + ":8443/";
  const std::vector<std::string> requests = {origin + "/auth/logout", origin + "/auth/login",
                                             "https://elsewhere.example/w", "https://accounts.google.com/signin",
                                             origin + "/sets", "mailto:a@b.example", "zenvaro://sets"};
  // The empty address is a requester whose origin isn't known, and it gets no more rights than a
  // foreign one. With seven addresses each, 14 requests must pass without effect.
  for (const shell::Requester& requester : {shell::Requester{frame_site + "frame", false},
                                            shell::Requester{"", false}}) {
    for (const std::string& address : requests) handle_new_window(f.app, *f.actions, address, requester);
  }
  // Without this, work still waiting in the queue would go unnoticed and the checks below would
  // pass for the wrong reason.
  f.settle();
  EXPECT_EQ(f.features.sign_outs, 0);
  EXPECT_TRUE(f.features.sign_ins.empty());
  EXPECT_TRUE(f.shell.opened_externally.empty());
  EXPECT_TRUE(f.shell.messages.empty());
  EXPECT_TRUE(f.shell.navigations.empty());

  // With the user's click in that frame, as the page's own request.
  handle_new_window(f.app, *f.actions, "https://elsewhere.example/w", shell::Requester{frame_site, true});
  // The click flag is the sole difference from the refused requests: the same kind of frame may
  // now move the window and open the browser.
  handle_new_window(f.app, *f.actions, origin + "/sets", shell::Requester{frame_site, true});
  f.settle();
  EXPECT_EQ(f.shell.opened_externally, (std::vector<std::string>{"https://elsewhere.example/w"}));
  EXPECT_EQ(f.shell.navigations, (std::vector<std::string>{origin + "/sets"}));
}

// Both conditions must hold: the web view has no way to show the address, and the hook passes it
// on instead of blocking it.
TEST_F(NavigationTest, HandsOutWhatTheWebViewCannotShowAndTheHookSendsAway) {
  for (const std::string& address : std::vector<std::string>{"mailto:a@b.example", "tel:+15550100", "zenvaro://sets"}) {
    EXPECT_TRUE(navigation_hands_out(address)) << address;
  }
  // Each fails one of the conditions: the https and `about:` pages and the asset page can be
  // shown, the `file:` address is blocked rather than passed on, and sign-out is a page of the
  // service that proceeds.
  for (const std::string& address : std::vector<std::string>{"https://elsewhere.example/", "about:blank",
                                                             "file:///etc/hosts", "zenvaro-asset://localhost/index.html#/",
                                                             origin + "/auth/logout"}) {
    EXPECT_FALSE(navigation_hands_out(address)) << address;
  }
}

// Opening checkout arms a deadline, and until it passes each return to the window may reload the
// page, at most once in 15 s. The test steps over both limits in turn.
TEST_F(NavigationTest, CheckoutReloadsOnReturnWithinItsWindow) {
  EXPECT_FALSE(handle_navigation(*f.actions, "https://checkout.stripe.com/c/pay/1"));
  EXPECT_EQ(f.shell.opened_externally.size(), 1u);
  handle_focus_gained(f.app);
  EXPECT_EQ(f.shell.reloads, 1);
  f.now += std::chrono::seconds(14);
  handle_focus_gained(f.app);
  EXPECT_EQ(f.shell.reloads, 1) << "second focus within 15 s";
  // 14 s after the first reload was too early; this makes it exactly 15 s, so the limit itself
  // already counts as enough.
  f.now += std::chrono::seconds(1);
  handle_focus_gained(f.app);
  EXPECT_EQ(f.shell.reloads, 2);
  f.shell.address = "zenvaro-asset://localhost/index.html";
  // 20 s is beyond the 15 s gap and the deadline hasn't passed, which leaves the address as the
  // one reason not to reload.
  f.now += std::chrono::seconds(20);
  handle_focus_gained(f.app);
  EXPECT_EQ(f.shell.reloads, 2) << "not on a service page";
  // Back on a service page, so that the refusal below can come from the deadline alone: 14 + 1 +
  // 20 + 1800 = 1835 s have gone by since checkout opened.
  f.shell.address = origin + "/account";
  f.now += std::chrono::seconds(1800);
  handle_focus_gained(f.app);
  EXPECT_EQ(f.shell.reloads, 2) << "checkout window lapsed";
}

// The window is on a service page, where a reload would be allowed, so the missing checkout
// deadline is what holds it back.
TEST_F(NavigationTest, FocusWithoutCheckoutDoesNothing) {
  handle_focus_gained(f.app);
  EXPECT_EQ(f.shell.reloads, 0);
}

// A script asked for on the launcher is kept until a service page has finished loading. There is
// room for one: the second call replaces the first, though each asks for the home page.
TEST_F(NavigationTest, RunOnSiteWaitsForAServicePage) {
  f.shell.address = "zenvaro-asset://localhost/index.html#/";
  f.site.run_on_site("first()");
  f.site.run_on_site("second()");
  f.settle();
  EXPECT_EQ(f.shell.navigations, (std::vector<std::string>{origin + "/", origin + "/"}));
  EXPECT_TRUE(f.shell.scripts.empty());
  // Neither of these may release the script: the first load has only started, so its document may
  // not be ready, and the second finished on another site, where the script must not run.
  handle_page_loaded(f.app, *f.actions, origin + "/", shell::LoadEvent::started);
  handle_page_loaded(f.app, *f.actions, "https://elsewhere.example/", shell::LoadEvent::finished);
  EXPECT_TRUE(f.shell.scripts.empty());
  handle_page_loaded(f.app, *f.actions, origin + "/collection", shell::LoadEvent::finished);
  // The second finished load shows that the script is dropped once it has run; otherwise
  // `second()` would be listed twice.
  handle_page_loaded(f.app, *f.actions, origin + "/collection", shell::LoadEvent::finished);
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
  // The right host isn't enough: over plain http it isn't the service's origin.
  window::navigate_window(f.state, *url::parse("http://" + std::string(config::service_host) + "/"));
  f.settle();
  EXPECT_TRUE(f.shell.navigations.empty());
}

// The rule the hook, the shell's question and the self-check's recording
// answered each on their own before they shared it.
TEST(Proceeds, AllowAndASignOutActingForThePageProceed) {
  using policy::NavKind;
  // The two requesters share an address and differ in the click flag, so a different answer can
  // come from the click alone.
  const shell::Requester other_frame{"https://elsewhere.example/frame", false};
  const shell::Requester other_frame_clicked{"https://elsewhere.example/frame", true};
  struct Case {
    NavKind kind;
    bool acting;      // for the window or the page's own request
    bool not_acting;  // for another site's frame without the user's click
  };
  const std::vector<Case> cases = {
      {NavKind::allow, true, true},           {NavKind::sign_out, true, false},
      {NavKind::navigate, false, false},      {NavKind::external, false, false},
      {NavKind::checkout, false, false},      {NavKind::browser_sign_in, false, false},
      {NavKind::provider_page, false, false}, {NavKind::block, false, false},
  };
  for (const Case& c : cases) {
    // The other fields keep their defaults, as the answer depends on the kind and the requester
    // alone.
    policy::NavDecision decision;
    decision.kind = c.kind;
    const auto name = policy::nav_kind_name(c.kind);
    // Without a requester the question is asked for the window itself.
    EXPECT_EQ(proceeds(decision), c.acting) << name;
    EXPECT_EQ(proceeds(decision, from_page), c.acting) << name;
    EXPECT_EQ(proceeds(decision, other_frame_clicked), c.acting) << name;
    // Sign-out is the row where this differs from the three checks above: a foreign frame can't
    // start it without a click, while an allowed load proceeds for anyone.
    EXPECT_EQ(proceeds(decision, other_frame), c.not_acting) << name;
  }
}

// One decision of each kind handed straight to the actions of each run mode:
// the program's carry each out, the self-check's record each and carry out
// only the navigation within the window.
TEST(NavigationActions, TheProgramsActAndTheSelfChecksRecord) {
  using policy::NavDecision;
  using policy::NavKind;
  // The order matters: `hand_over` takes the external decision by its index 3, and the recorded
  // events are compared with this list position by position.
  const std::vector<NavDecision> decisions = {
      {NavKind::allow, "", std::nullopt, ""},
      {NavKind::sign_out, "", std::nullopt, ""},
      {NavKind::navigate, origin + "/sets", std::nullopt, ""},
      {NavKind::external, "https://elsewhere.example/", std::nullopt, ""},
      {NavKind::checkout, "https://checkout.stripe.com/c/pay/1", std::nullopt, ""},
      {NavKind::browser_sign_in, "", "google", "/collection"},
      {NavKind::provider_page, "https://accounts.google.com/", std::nullopt, ""},
      {NavKind::block, "", std::nullopt, ""},
  };
  const auto hand_over = [&decisions](AppFixture& f) {
    f.open_window(origin + "/");
    for (const NavDecision& decision : decisions) f.actions->navigation("https://asked.example/", decision);
    // This call only reports the request. The decision is external, yet the program's list of
    // opened addresses below holds no further entry for it.
    f.actions->new_window_requested("https://asked.example/w", decisions[3]);
    f.actions->page_finished(origin + "/cards/1");
    f.settle();
  };

  AppFixture program;
  hand_over(program);
  EXPECT_EQ(program.features.sign_outs, 1);
  EXPECT_EQ(program.shell.navigations, (std::vector<std::string>{origin + "/sets"}));
  EXPECT_EQ(program.shell.opened_externally,
            (std::vector<std::string>{"https://elsewhere.example/", "https://checkout.stripe.com/c/pay/1"}));
  EXPECT_EQ(program.features.sign_ins, (std::vector<std::string>{"google /collection"}));
  EXPECT_EQ(program.shell.messages.size(), 1u);
  EXPECT_TRUE(program.app.checkout_deadline.has_value());

  // Declared before the fixture, which keeps a plain pointer to it, so that it is destroyed after
  // the fixture.
  self_check::SelfCheckState recorder("");
  // The variable doesn't hide the namespace of the same name: lookup of a name before `::` passes
  // over variables, so `self_check::decision_to_json` below still compiles.
  AppFixture self_check(&recorder);
  hand_over(self_check);
  EXPECT_EQ(self_check.features.sign_outs, 0);
  EXPECT_TRUE(self_check.features.sign_ins.empty());
  EXPECT_TRUE(self_check.shell.opened_externally.empty());
  EXPECT_TRUE(self_check.shell.messages.empty());
  EXPECT_FALSE(self_check.app.checkout_deadline.has_value());
  EXPECT_EQ(self_check.shell.navigations, (std::vector<std::string>{origin + "/sets"}));
  const auto events = recorder.events();
  // Eight decisions, one new window and one finished page make 10 events, with the last two at
  // indexes 8 and 9.
  ASSERT_EQ(events.size(), decisions.size() + 2);
  for (std::size_t i = 0; i < decisions.size(); ++i) {
    EXPECT_EQ(events[i]["kind"], "navigation") << i;
    EXPECT_EQ(events[i]["url"], "https://asked.example/") << i;
    EXPECT_EQ(events[i]["decision"], self_check::decision_to_json(decisions[i])) << i;
  }
  EXPECT_EQ(events[decisions.size()]["kind"], "new-window");
  EXPECT_EQ(events[decisions.size() + 1]["kind"], "loaded");
  EXPECT_EQ(recorder.loaded_addresses(), (std::vector<std::string>{origin + "/cards/1"}));
}

// Goes through the hooks rather than straight to the actions, so the decisions are the policy's
// own and the return values must match those of a normal run.
TEST(NavigationSelfCheck, RecordsAndNeverLeavesTheWindow) {
  auto recorder = std::make_shared<self_check::SelfCheckState>("report.json");
  AppFixture f(recorder.get());
  f.open_window(origin + "/");
  EXPECT_TRUE(handle_navigation(*f.actions, origin + "/auth/logout"));
  EXPECT_FALSE(handle_navigation(*f.actions, "https://elsewhere.example/"));
  EXPECT_FALSE(handle_navigation(*f.actions, "https://accounts.google.com/"));
  EXPECT_FALSE(handle_navigation(*f.actions, origin + "/auth/login?provider=google"));
  EXPECT_FALSE(handle_navigation(*f.actions, "zenvaro://sets"));
  // Adds two events, the request at index 5 and its handling as a navigation at index 6, which
  // brings the total to 8 with the five navigations before and the load after.
  handle_new_window(f.app, *f.actions, "https://elsewhere.example/w", shell::Requester{origin + "/", false});
  handle_page_loaded(f.app, *f.actions, origin + "/sets", shell::LoadEvent::finished);
  f.settle();
  EXPECT_TRUE(f.shell.opened_externally.empty());
  EXPECT_TRUE(f.shell.messages.empty());
  EXPECT_TRUE(f.features.sign_ins.empty());
  EXPECT_EQ(f.shell.navigations, (std::vector<std::string>{origin + "/sets"}));

  const auto events = recorder->events();
  ASSERT_EQ(events.size(), 8u);
  // A kind without details is written as a plain string, while the others are objects keyed by the
  // kind.
  EXPECT_EQ(events[0]["decision"], "sign-out");
  EXPECT_EQ(events[1]["decision"]["external"], "https://elsewhere.example/");
  EXPECT_EQ(events[2]["decision"]["provider-page"], "https://accounts.google.com/");
  EXPECT_EQ(events[3]["decision"]["browser-sign-in"]["provider"], "google");
  // The address had no `return_to`, and the home page stands in for it.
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
