#include "startup/startup.hpp"

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <gtest/gtest.h>

#include "config/config.hpp"
#include "shell/testing/recording_credential_store.hpp"
#include "startup/program.hpp"
#include "window/testing/window_fixture.hpp"

namespace zenvaro::startup {
namespace {

const std::string launcher = std::string(config::local_asset_scheme) + "://localhost/index.html#";
const std::pair<std::string, std::string> credential{"oauth-refresh-token.app.zenvaro.desktop", "oauth-refresh-token"};

TEST(Startup, FirstPageCarriesTheDeepLinkWithoutItsFragment) {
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

boost::asio::awaitable<session::ApiResult<session::HttpAnswer>> no_update(std::vector<std::string>* requests,
                                                                         session::HttpRequest request) {
  requests->push_back(request.method + " " + request.address);
  co_return session::HttpAnswer{404, "{}"};
}

// The update source: nothing is new.
class NothingNew final : public updates::UpdateTransport {
 public:
  explicit NothingNew(std::vector<std::string>& requests) : requests_(requests) {}
  boost::asio::awaitable<updates::Outcome<updates::HttpsAnswer>> fetch(updates::HttpsRequest request) override {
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
// everything, the update source answers that nothing is new.
struct ProgramFixture : zenvaro::testing::WindowFixture {
  explicit ProgramFixture(RunMode mode = RunMode::normal) : WindowFixture(mode) {}

  ProgramFixture(const ProgramFixture&) = delete;
  ProgramFixture& operator=(const ProgramFixture&) = delete;
  // The update feature stops its tasks as the program goes, which takes the
  // task queue running; nothing else of the program is due in that moment.
  // In self-check mode the program has no update feature.
  ~ProgramFixture() {
    if (!program || state.self_check()) return;
    auto running = boost::asio::make_work_guard(tasks);
    tasks.restart();
    std::thread queue([this] { tasks.run(); });
    program.reset();
    tasks.stop();
    queue.join();
  }

  Program& make() {
    auto services = std::make_shared<updates::UpdateServices>();
    services->transport = std::make_shared<NothingNew>(update_requests);
    services->installer = std::make_shared<NoInstall>();
    services->blocking = tasks.get_executor();
    program.emplace(state, *client, keyring.handle(), std::move(services), "report.json");
    return *program;
  }

  // The stored token is read on the session's keyring thread.
  bool await_loaded() {
    auto known = std::make_shared<std::promise<void>>();
    program->session().when_loaded([known](bool) { known->set_value(); });
    return known->get_future().wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  }

  shell::testing::RecordingCredentialStore keyring;
  std::vector<std::string> requests;
  std::vector<std::string> update_requests;
  std::unique_ptr<session::ServiceClient> client =
      session::ServiceClient::over([this](session::HttpRequest request) { return no_update(&requests, std::move(request)); });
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
  ASSERT_EQ(f.update_requests.size(), 1u);
  ASSERT_EQ(f.shell.messages.size(), 1u);
  EXPECT_EQ(f.shell.messages[0].box.text, "You have the latest version of Zenvaro (1.0.0).");
}

TEST(Startup, SelfCheckModeStartsOnlyTheRunner) {
  ProgramFixture f(RunMode::self_check);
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

}  // namespace
}  // namespace zenvaro::startup
