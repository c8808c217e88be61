#include "self_check/self_check_runner.hpp"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <boost/asio/buffer.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/main_window.hpp"
#include "app/testing/app_fixture.hpp"
#include "config/config.hpp"
#include "self_check/probe_scripts.hpp"
#include "shell/testing/recording_shell.hpp"
#include "support/async/runtime.hpp"
#include "support/testing/temp_folder.hpp"

namespace zenvaro::self_check {
namespace {

namespace net = boost::asio;
using namespace std::chrono_literals;
using nlohmann::json;

// The service's sign-in providers on 127.0.0.1: answers the first request
// with `body` and keeps its request line, so the run reads an answer the
// test controls and the network is never asked.
class ProvidersServer {
 public:
  explicit ProvidersServer(std::string body) : acceptor_(io_, {net::ip::make_address("127.0.0.1"), 0}) {
    // A failed exchange leaves the request line empty, which the test reads.
    net::co_spawn(io_, serve(std::move(body)), [](std::exception_ptr) {});
    thread_ = std::thread([this] { io_.run_for(120s); });
  }
  ProvidersServer(const ProvidersServer&) = delete;
  ProvidersServer& operator=(const ProvidersServer&) = delete;
  ~ProvidersServer() { stop(); }

  std::string address(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  // Ends the server; the request line it answered, empty when none came.
  std::string stop() {
    io_.stop();
    if (thread_.joinable()) thread_.join();
    return request_line_;
  }

 private:
  net::awaitable<void> serve(std::string body) {
    net::ip::tcp::socket socket = co_await acceptor_.async_accept(net::use_awaitable);
    std::string head;
    co_await net::async_read_until(socket, net::dynamic_buffer(head), "\r\n\r\n", net::use_awaitable);
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    co_await net::async_write(socket, net::buffer(answer), net::use_awaitable);
    request_line_ = head.substr(0, head.find("\r\n"));
  }

  net::io_context io_;
  net::ip::tcp::acceptor acceptor_;
  const unsigned short port_ = acceptor_.local_endpoint().port();
  std::string request_line_;  // by the server's thread until it is joined
  std::thread thread_;
};

// Short settling: the test's page decides and loads as soon as the main
// thread runs what the run sent it.
SelfCheckSettings quick_settings(std::string providers_address) {
  SelfCheckSettings settings;
  settings.load_poll_interval = 5ms;
  settings.settle_after_script = 100ms;
  settings.settle_after_file = 100ms;
  settings.settle_after_bridge = 100ms;
  settings.providers_address = std::move(providers_address);
  return settings;
}

// A window whose page behaves like the service's: navigations meet the
// window's hooks and then load, the probes answer as the site's pages do.
// Runs on the test's thread, which plays the main thread.
class PageShell : public shell::testing::RecordingShell {
 protected:
  void navigate_impl(const std::string& target) override {
    RecordingShell::navigate_impl(target);
    go(target);
  }

  void run_script_impl(const std::string& script) override {
    RecordingShell::run_script_impl(script);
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
                       shell::Requester{address, false});
    }
  }

  void evaluate_script_impl(const std::string& script, shell::ScriptDone done) override {
    scripts.push_back(script);
    if (script == page_probe_script()) {
      const json probe = {{"title", "Zenvaro price guide"}, {"ua", agent + " ZenvaroWindows/1.0.0"},
                          {"email", true},  {"password", true},
                          {"providers", json::array({"/auth/login?provider=apple"})}, {"push", false},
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

boost::asio::awaitable<void> run_and_note_the_end(AppState& state, SelfCheckState& recorder,
                                                  std::shared_ptr<session::CurlEngine> http, std::atomic<bool>& ended) {
  // Named: GCC 12 destroys a class temporary inside a co_await expression twice.
  SelfCheckSettings settings;
  co_await run_self_check(state, recorder, std::move(http), std::move(settings));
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
// check passes against a page that behaves and a service that has email and
// web sign-in open, the report is written and the exit status asked for.
// Under ThreadSanitizer this is the runner's race test.
TEST(SelfCheckRunner, RunsEveryCheckAndExitsWithTheReport) {
  const zenvaro::testing::TempFolder folder;
  const auto report = folder.path() / "report.json";
  PageShell shell;
  async::Runtime runtime;
  AppState state(shell, runtime.executor(), RunMode::self_check);
  SelfCheckState recorder(report.string());
  app::testing::RecordingFeatures features;
  window::SiteScripts site(state);
  app::AppContext app(state, features, site);
  app::SelfCheckActions actions(app, recorder);
  // Success is the absence of an error text.
  ASSERT_EQ(app::create_main_window(app, actions, "zenvaro-asset://localhost/index.html#/", {}), std::nullopt);

  ProvidersServer service(R"({"email":true,"web":true})");
  const std::shared_ptr<session::CurlEngine> http = session::CurlEngine::create(runtime.executor());
  runtime.spawn(run_self_check(state, recorder, http, quick_settings(service.address("/v1/auth/providers"))),
                nullptr);
  shell.dispatch([&] { shell.navigate(config::site_url("/")); });
  run_main_thread(shell, 120s);

  ASSERT_EQ(shell.exit_status, 0) << zenvaro::testing::read_file(report);
  const json written = json::parse(zenvaro::testing::read_file(report));
  EXPECT_EQ(written["ok"], true);
  ASSERT_EQ(written["checks"].size(), 16u);
  for (const json& check : written["checks"]) EXPECT_EQ(check["pass"], true) << check.dump();
  EXPECT_TRUE(shell.opened_externally.empty());
  runtime.join();
  EXPECT_EQ(service.stop(), "GET /v1/auth/providers HTTP/1.1");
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
