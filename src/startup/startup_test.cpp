/*
 * Checks how a deep link becomes the launcher's first page, and how a whole Program behaves over a
 * fake shell, keyring, service and update source. The fixture answers requests from memory and
 * records them, while its settle calls run the queued tasks and main-thread work on the test's own
 * thread. The keyring read happens on a separate thread, so tests that depend on its result call
 * await_loaded() first and settle() afterwards. Tests vary the order of load, setup and sign-in
 * steps, then compare the menu mark, the poller and the recorded calls.
 */
#include "startup/startup.hpp"

#include <chrono>
#include <future>
#include <memory>

#include <gtest/gtest.h>

#include "config/config.hpp"
#include "shell/testing/recording_credential_store.hpp"
#include "startup/program.hpp"
#include "support/async/runtime.hpp"
#include "window/main_window_ops.hpp"
#include "window/testing/window_fixture.hpp"

namespace zenvaro::startup {
namespace {

// Ends in "#" because the launcher takes the site path from its fragment; tests append that path
// directly.
const std::string launcher = std::string(config::local_asset_scheme) + "://localhost/index.html#";
// The key under which the session looks up its stored token. Seeding the fake keyring with it
// makes a load come back signed in.
const std::pair<std::string, std::string> credential{"oauth-refresh-token.app.zenvaro.desktop", "oauth-refresh-token"};

TEST(Startup, FirstPageCarriesTheDeepLinkWithoutItsFragment) {
  // The last link is decoded exactly once: "%3Fq%3Da%2526b" becomes "?q=a%26b", so the ampersand
  // inside the value stays encoded and does not split the query. The sign-in link leads to the
  // site's root, as no link does.
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {std::nullopt, launcher + "/"},
      {"zenvaro://cards/123?x=1#top", launcher + "/cards/123?x=1"},
      {"zenvaro://auth/login", launcher + "/"},
      {"zenvaro://open?url=https%3A%2F%2F" + std::string(config::service_host) + "%2Fsets%3Fq%3Da%2526b",
       launcher + "/sets?q=a%26b"},
  };
  for (const auto& [link, expected] : cases) {
    const std::optional<url::Url> parsed = link ? url::parse(*link) : std::nullopt;
    EXPECT_EQ(first_page_address(parsed), expected) << link.value_or("none");
  }
}

// The request is taken by value because the coroutine body runs after the call that created it has
// returned. The two pointers lead to fixture members, so token_answer is read when a request runs
// and a test may change it after the client is built.
boost::asio::awaitable<session::ApiResult<session::HttpAnswer>> no_update(std::vector<std::string>* requests,
                                                                         const session::HttpAnswer* token_answer,
                                                                         session::HttpRequest request) {
  requests->push_back(request.method + " " + request.address);
  if (request.address.ends_with("/oauth/token")) co_return *token_answer;
  co_return session::HttpAnswer{404, "{}"};
}

// The update source: nothing is new.
class NothingNew final : public updates::UpdateTransport {
 public:
  explicit NothingNew(std::vector<std::string>& requests) : requests_(requests) {}
  boost::asio::awaitable<updates::Outcome<updates::HttpsAnswer>> fetch(updates::HttpsRequest request) override {
    // Recorded before answering, so the list's size counts the update checks that reached the
    // source.
    requests_.push_back(request.url);
    co_return updates::HttpsAnswer{204, ""};
  }

 private:
  std::vector<std::string>& requests_;
};

// Never reached: nothing is new.
class NoInstall final : public updates::UpdateInstaller {
 public:
  updates::Outcome<std::filesystem::path> write(std::string_view, updates::InstallerKind) override {
    return updates::Failure{"no install"};
  }
  std::optional<updates::Failure> launch(const std::vector<std::string>&) override {
    return updates::Failure{"no install"};
  }
  std::optional<updates::Failure> open_package(const std::filesystem::path&) override {
    return updates::Failure{"no install"};
  }
  void end_process() override {}
};

// The program's parts over the window fixture; the service answers 404 to
// everything but the token endpoint (token_answer), the update source
// answers that nothing is new.
struct ProgramFixture : zenvaro::testing::WindowFixture {
  explicit ProgramFixture(RunMode mode = RunMode::normal) : WindowFixture(mode) {}
  // The client's callback captures `this` and the update transport refers to update_requests, so a
  // copied fixture would still point into the first one.
  ProgramFixture(const ProgramFixture&) = delete;
  ProgramFixture& operator=(const ProgramFixture&) = delete;
  // The features stop their tasks as the program goes, which takes the task
  // queue and the main-thread work running: this thread runs both meanwhile.
  ~ProgramFixture() {
    // Runs before any member is destroyed, so the client and the keyring still exist while the
    // features stop. A test that never called make() has nothing to stop.
    if (program) settle_while([this] { program->stop(); });
  }

  // Call it once per fixture: a second emplace would destroy the running Program on this thread
  // without the settling that its stop needs.
  Program& make() {
    auto services = std::make_shared<updates::UpdateServices>();
    services->transport = std::make_shared<NothingNew>(update_requests);
    services->installer = std::make_shared<NoInstall>();
    // Blocking update work goes to the same queue as the tasks, so settling runs it too and no
    // extra thread is involved.
    services->blocking = tasks.get_executor();
    program.emplace(state, *client, keyring.handle(), std::move(services), "report.json");
    return *program;
  }

  // The stored token is read on the session's keyring thread.
  bool await_loaded() {
    // Shared with the callback, so an answer that comes after the five-second wait has given up
    // still finds a live promise. The wait blocks this thread and runs no queued work, which is
    // why callers settle afterwards.
    auto known = std::make_shared<std::promise<void>>();
    program->session().when_loaded([known](bool) { known->set_value(); });
    return known->get_future().wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  }

  shell::testing::RecordingCredentialStore keyring;
  std::vector<std::string> requests;
  std::vector<std::string> update_requests;
  session::HttpAnswer token_answer{404, "{}"};
  std::unique_ptr<session::ServiceClient> client = session::ServiceClient::over(
      [this](session::HttpRequest request) { return no_update(&requests, &token_answer, std::move(request)); });
  // Declared last so that it is destroyed first, ahead of the client, the keyring and the request
  // lists it refers to.
  std::optional<Program> program;
};

TEST(Startup, SetupOpensTheLauncherAndASecondLaunchOpensItsLink) {
  ProgramFixture f;
  Program& program = f.make();
  program.load_session();
  f.settle();
  ASSERT_FALSE(program.setup(launcher + "/sets").has_value());
  EXPECT_EQ(f.shell.window_options.first_page, launcher + "/sets");
  EXPECT_FALSE(f.alerts_checked());
  EXPECT_TRUE(f.shell.agent.ends_with(" ZenvaroWindows/1.0.0"));
  f.settle();
  EXPECT_TRUE(f.shell.navigations.empty()) << "the start-up deep link opens once, through the launcher";
  EXPECT_FALSE(program.poller().running());
  // Both launches focus the window, but only the one with a link navigates: two focus calls, one
  // navigation.
  program.handle_second_instance({"zenvaro", "zenvaro://about"});
  program.handle_second_instance({"zenvaro"});
  f.settle();
  EXPECT_EQ(f.shell.navigations, (std::vector<std::string>{config::service_origin() + "/about"}));
  EXPECT_EQ(f.shell.focus_calls, 2);
}

TEST(Startup, SignedInStartChecksTheAlertItemAndStartsThePoller) {
  ProgramFixture f;
  f.keyring.credentials[credential] = "r1";
  Program& program = f.make();
  program.load_session();
  // With the load finished before setup, the menu can be built with the signed-in state already
  // known.
  ASSERT_TRUE(f.await_loaded());
  ASSERT_FALSE(program.setup(launcher + "/").has_value());
  f.settle();
  EXPECT_TRUE(f.alerts_checked());
  EXPECT_TRUE(program.poller().running());
}

TEST(Startup, AStoredSignInReadAfterTheSetupStillChecksTheItemAndStartsThePoller) {
  ProgramFixture f;
  f.keyring.credentials[credential] = "r1";
  Program& program = f.make();
  ASSERT_FALSE(program.setup(launcher + "/").has_value());
  // Nothing has been loaded yet, so the menu starts unchecked; the later check can only come
  // through the session's signal.
  EXPECT_FALSE(f.alerts_checked());
  program.load_session();
  ASSERT_TRUE(f.await_loaded());
  f.settle();
  EXPECT_TRUE(f.alerts_checked());
  EXPECT_TRUE(program.poller().running());
}

TEST(Startup, TheMenuItemRunsAnInteractiveCheck) {
  ProgramFixture f;
  Program& program = f.make();
  program.load_session();
  f.settle();
  ASSERT_FALSE(program.setup(launcher + "/").has_value());
  program.handle_menu_event("updates");
  f.settle();
  // setup() has also started the update schedule, so a count of one shows that only the menu's
  // check has reached the source so far.
  ASSERT_EQ(f.update_requests.size(), 1u);
  ASSERT_EQ(f.shell.messages.size(), 1u);
  EXPECT_EQ(f.shell.messages[0].box.text, "You have the latest version of Zenvaro (1.0.0).");
}

TEST(Startup, SelfCheckModeStartsOnlyTheRunner) {
  ProgramFixture f(RunMode::self_check);
  // A token is stored on purpose: signed_in() staying false then shows that the Program did not
  // hand this store to its session.
  f.keyring.credentials[credential] = "r1";
  Program& program = f.make();
  program.load_session();
  f.settle();
  ASSERT_FALSE(program.setup(launcher + "/").has_value());
  f.settle();
  EXPECT_FALSE(f.shell.window_options.visible);
  EXPECT_FALSE(program.signed_in()) << "the credential store is never read";
  EXPECT_FALSE(program.poller().running());
  program.handle_menu_event("updates");
  f.settle();
  EXPECT_TRUE(f.update_requests.empty()) << "no update check in self-check mode";
}

// Completes a sign-in by installing tokens directly, without the browser or the token endpoint.
boost::asio::awaitable<void> sign_in(session::Session* session) {
  session::TokenPair pair{"a1", "r2", 3600};
  static_cast<void>(co_await session->install_tokens(std::move(pair)));
}

// After a load the session has a refresh token but no access token, so asking for one sends a
// refresh to the token endpoint. The result is dropped because the tests look at the signal that a
// refusal causes.
boost::asio::awaitable<void> ask_for_a_token(session::Session* session) {
  static_cast<void>(co_await session->access_token());
}

// The session's signal comes once for each change of the signed-in state,
// in order, and the price-alert mark follows it through the program's one
// subscriber.
TEST(Startup, TheSessionsSignalComesOncePerChangeAndTheMarkFollowsIt) {
  enum class Step { load, sign_in, sign_out, refresh_refused };
  struct Case {
    std::string name;
    bool stored;
    std::vector<Step> steps;
    std::vector<bool> announced;
  };
  // Repeated steps must stay silent: load, sign-in, sign-in announces false, then true once. In
  // the last case the sign-out comes before the stored "r1" is read, so the load must not announce
  // true afterwards.
  const std::vector<Case> cases = {
      {"load signed in", true, {Step::load}, {true}},
      {"load signed out", false, {Step::load}, {false}},
      {"sign-in", false, {Step::load, Step::sign_in, Step::sign_in}, {false, true}},
      {"sign-out", true, {Step::load, Step::sign_out, Step::sign_out}, {true, false}},
      {"refresh refused", true, {Step::load, Step::refresh_refused}, {true, false}},
      {"sign-out before the load", true, {Step::sign_out, Step::load}, {false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFixture f;
    if (c.stored) f.keyring.credentials[credential] = "r1";
    // The standard OAuth answer for a refresh token that is no longer valid, which ends the
    // sign-in in the "refresh refused" case.
    f.token_answer = session::HttpAnswer{400, R"({"error":"invalid_grant"})"};
    Program& program = f.make();
    std::vector<bool> announced;
    // A second subscriber beside the Program's own, added before any step so that it sees the
    // first signal too.
    program.session().subscribe([&announced](bool signed_in) { announced.push_back(signed_in); });
    // The window is set up before the steps, so each later change of the mark has to come through
    // the signal and not from building the menu.
    ASSERT_FALSE(program.setup(launcher + "/").has_value());
    for (const Step step : c.steps) {
      if (step == Step::load) {
        program.load_session();
        ASSERT_TRUE(f.await_loaded());
      } else if (step == Step::sign_in) {
        f.start(sign_in(&program.session()));
      } else if (step == Step::sign_out) {
        f.start(program.session().sign_out());
      } else {
        f.start(ask_for_a_token(&program.session()));
      }
      f.settle();
    }
    // A late read of the stored token has come back and been dropped.
    f.settle_while([&program] { program.stop(); });
    // Compared only after the stop, which waits for the keyring thread, so no further signal can
    // be added to the list.
    EXPECT_EQ(announced, c.announced);
    EXPECT_EQ(f.alerts_checked(), c.announced.back());
  }
}

// The shell checks the item on a click while signed out; the program shows
// the session's state again, and only a sign-in that completes checks it.
TEST(Startup, TheAlertItemShowsTheSessionUntilASignInCompletes) {
  ProgramFixture f;
  Program& program = f.make();
  program.load_session();
  ASSERT_TRUE(f.await_loaded());
  ASSERT_FALSE(program.setup(launcher + "/").has_value());
  f.settle();
  // Imitates the shell, which flips the item by itself on a click, before the event reaches the
  // program.
  f.shell.set_menu_checked(window::alerts_toggle_id, true);
  program.handle_menu_event(std::string(window::alerts_toggle_id));
  f.settle();
  EXPECT_FALSE(f.alerts_checked());
  // Stands for the browser sign-in finishing; the same signal then checks the item and starts the
  // poller.
  f.start(sign_in(&program.session()));
  f.settle();
  EXPECT_TRUE(f.alerts_checked());
  EXPECT_TRUE(program.poller().running());
}

}  // namespace
}  // namespace zenvaro::startup
