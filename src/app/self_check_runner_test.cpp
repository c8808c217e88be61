#include "self_check/self_check_runner.hpp"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/main_window.hpp"
#include "app/testing/app_fixture.hpp"
#include "config/config.hpp"
#include "self_check/probe_scripts.hpp"
#include "shell/testing/recording_shell.hpp"
#include "support/async/runtime.hpp"

namespace zenvaro::self_check {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// A window whose page behaves like the service's: navigations meet the
// window's hooks and then load, the probes answer as the site's pages do.
// Runs on the test's thread, which plays the main thread.
class PageShell : public shell::testing::RecordingShell {
 public:
  bool navigate(const std::string& label, const std::string& target) override {
    if (!RecordingShell::navigate(label, target)) return false;
    go(target);
    return true;
  }

  bool run_script(const std::string& label, const std::string& script) override {
    if (!RecordingShell::run_script(label, script)) return false;
    const std::string set_location = "location.href = ";
    if (script.starts_with(set_location)) {
      // The runner writes the address as a JSON or a single-quoted literal.
      const std::string literal = script.substr(set_location.size());
      const std::string target = literal.starts_with("'") ? literal.substr(1, literal.rfind('\'') - 1)
                                                          : json::parse(literal).get<std::string>();
      go(target.starts_with("/") ? config::service_origin() + target : target);
    } else if (script.starts_with("window.open('")) {
      // The runner's scripts run in the service's page, without a click.
      hooks.new_window(config::service_origin() + script.substr(13, script.find('\'', 13) - 13),
                       shell::Requester{current_address(shell::main_window_label).value_or(""), false});
    }
    return true;
  }

  void evaluate_script(const std::string& label, const std::string& script,
                       std::function<void(std::optional<std::string>)> done) override {
    if (!has_window(label)) {
      done(std::nullopt);
      return;
    }
    scripts.push_back(script);
    if (script == page_probe_script()) {
      const json probe = {{"title", "Zenvaro price guide"}, {"ua", agent + " ZenvaroWindows/1.0.0"},
                          {"email", false},  {"password", false},
                          {"providers", json::array()}, {"push", false},
                          {"serviceWorker", true},     {"cookies", true}};
      done(json(probe.dump()).dump());
    } else if (script == bridge_readback_script) {
      done(json("absent").dump());
    } else {
      done("null");
    }
  }

 private:
  void go(const std::string& target) {
    // The runner's scripts run in the service's page.
    if (!hooks.navigation(target, shell::Requester{address, false, false})) return;
    address = target;
    hooks.page_loaded(target, shell::LoadEvent::finished);
  }
};

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

boost::asio::awaitable<void> run_and_note_the_end(AppState& state, SelfCheckState& recorder,
                                                  std::shared_ptr<session::CurlEngine> http, std::atomic<bool>& ended) {
  co_await run_self_check(state, recorder, std::move(http));
  ended = true;
}

// Plays the main thread until the run asks to exit.
void run_main_thread(PageShell& shell, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!shell.exit_status && std::chrono::steady_clock::now() < deadline) {
    if (shell.run_dispatched() == 0) std::this_thread::sleep_for(2ms);
  }
}

// The whole run across the runtime's threads and the main thread: every
// check passes against a page that behaves, the report is written and the
// exit status asked for. Under ThreadSanitizer this is the runner's race test.
TEST(SelfCheckRunner, RunsEveryCheckAndExitsWithTheReport) {
  const auto report = std::filesystem::temp_directory_path() /
                      ("zenvaro-self-check-" + std::to_string(::getpid()) + ".json");
  std::filesystem::remove(report);
  PageShell shell;
  async::Runtime runtime;
  AppState state(shell, runtime.executor(), RunMode::self_check);
  SelfCheckState recorder(report.string());
  app::testing::RecordingFeatures features(state);
  window::SiteScripts site(state);
  app::AppContext app(state, features, site, &recorder);
  // Success is the absence of an error text.
  ASSERT_EQ(app::create_main_window(app, "zenvaro-asset://localhost/index.html#/", {}), std::nullopt);

  const std::shared_ptr<session::CurlEngine> http = session::CurlEngine::create(runtime.executor());
  runtime.spawn(run_self_check(state, recorder, http), nullptr);
  shell.dispatch([&] { shell.navigate(shell::main_window_label, config::site_url("/")); });
  run_main_thread(shell, 120s);

  ASSERT_EQ(shell.exit_status, 0) << read_file(report);
  const json written = json::parse(read_file(report));
  EXPECT_EQ(written["ok"], true);
  ASSERT_EQ(written["checks"].size(), 16u);
  for (const json& check : written["checks"]) EXPECT_EQ(check["pass"], true) << check.dump();
  EXPECT_TRUE(shell.opened_externally.empty());
  runtime.join();
  std::filesystem::remove(report);
}

TEST(SelfCheckRunner, EndsAtOnceWithoutAWindow) {
  PageShell shell;
  async::Runtime runtime;
  AppState state(shell, runtime.executor(), RunMode::self_check);
  SelfCheckState recorder("/nonexistent/report.json");
  std::atomic<bool> ended = false;
  const std::shared_ptr<session::CurlEngine> http = session::CurlEngine::create(runtime.executor());
  runtime.spawn(run_and_note_the_end(state, recorder, http, ended), nullptr);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    if (shell.run_dispatched() == 0) std::this_thread::sleep_for(2ms);
  }
  runtime.join();
  EXPECT_TRUE(ended);
  EXPECT_FALSE(shell.exit_status);
}

}  // namespace
}  // namespace zenvaro::self_check
