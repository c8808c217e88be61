#pragma once

// The browser sign-in over a recording shell and a service played by the
// test: requests go to a table of answers by method and path, the test
// plays the browser against the real loopback listener, and tasks run on a
// real runtime while the test thread plays the window's thread.

#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "session/session.hpp"
#include "shell/testing/recording_credential_store.hpp"
#include "shell/testing/recording_shell.hpp"
#include "sign_in/browser_sign_in.hpp"
#include "state/app_state.hpp"
#include "support/async/runtime.hpp"
#include "support/url/form_urlencoded.hpp"
#include "support/url/url.hpp"
#include "window/main_window_ops.hpp"
#include "window/site_scripts.hpp"
#include "window/testing/window_fixture.hpp"

namespace zenvaro::sign_in::testing {

namespace net = boost::asio;

// The service's answers; every request is recorded.
class FakeService {
 public:
  void set(const std::string& method_and_path, session::ApiResult<session::HttpAnswer> answer) {
    const std::lock_guard lock(mutex_);
    answers_.insert_or_assign(method_and_path, std::move(answer));
  }

  // The next request to `method_and_path` throws, as no request should.
  void throw_once(const std::string& method_and_path) {
    const std::lock_guard lock(mutex_);
    throwing_.insert(method_and_path);
  }

  session::ApiResult<session::HttpAnswer> answer(const session::HttpRequest& request) {
    const std::lock_guard lock(mutex_);
    requests_.push_back(request);
    if (throwing_.erase(request.method + " " + path_of(request.address)) > 0) throw std::runtime_error("broken answer");
    const auto it = answers_.find(request.method + " " + path_of(request.address));
    if (it == answers_.end()) return session::HttpAnswer{404, R"({"error":"not_found"})"};
    return it->second;
  }

  // "METHOD /path" of each request so far.
  std::vector<std::string> requests() {
    const std::lock_guard lock(mutex_);
    std::vector<std::string> lines;
    for (const auto& request : requests_) lines.push_back(request.method + " " + path_of(request.address));
    return lines;
  }

  // The last request to `method_and_path`.
  std::optional<session::HttpRequest> last(const std::string& method_and_path) {
    const std::lock_guard lock(mutex_);
    for (auto it = requests_.rbegin(); it != requests_.rend(); ++it) {
      if (it->method + " " + path_of(it->address) == method_and_path) return *it;
    }
    return std::nullopt;
  }

 private:
  static std::string path_of(const std::string& address) {
    const auto parsed = url::parse(address);
    return parsed ? parsed->pathname() : address;
  }

  std::mutex mutex_;
  std::map<std::string, session::ApiResult<session::HttpAnswer>> answers_;
  std::vector<session::HttpRequest> requests_;
  std::set<std::string> throwing_;
};

inline net::awaitable<session::ApiResult<session::HttpAnswer>> answer_from(FakeService* service,
                                                                           session::HttpRequest request) {
  co_return service->answer(request);
}

struct SessionOverFakeService : ::testing::Test {
  SessionOverFakeService() {
    session.subscribe([this](bool signed_in) {
      const std::lock_guard lock(announced_mutex);
      announced.push_back(signed_in);
    });
  }

  // The sign-in's tasks end first; nothing may run on the workers while
  // the parts go away.
  ~SessionOverFakeService() override {
    browser.stop();
    runtime.join();
  }

  // What the session's signal announced so far.
  std::vector<bool> announcements() {
    const std::lock_guard lock(announced_mutex);
    return announced;
  }

  void open_window(const std::string& address) {
    static_cast<void>(shell.create_window(zenvaro::testing::window_with_alert_item(address, false), {}));
  }

  // Plays the window's thread until `done` holds or five seconds passed.
  template <typename Done>
  bool pump_until(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      shell.run_dispatched();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // Runs a task to its end, playing the window's thread meanwhile.
  void finish(std::future<void>& task) {
    ASSERT_TRUE(pump_until([&] { return task.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    task.get();
    shell.run_dispatched();
  }

  std::future<void> start(net::awaitable<void> task) {
    return net::co_spawn(net::make_strand(runtime.executor()), std::move(task), net::use_future);
  }

  std::future<void> start(net::awaitable<bool> task) { return start(discard(std::move(task))); }

  static net::awaitable<void> discard(net::awaitable<bool> task) { static_cast<void>(co_await std::move(task)); }

  std::vector<std::string> message_texts() const {
    std::vector<std::string> texts;
    for (const auto& message : shell.messages) texts.push_back(message.box.text);
    return texts;
  }

  async::Runtime runtime;
  shell::testing::RecordingShell shell;
  shell::testing::RecordingCredentialStore keyring;
  AppState state{shell, runtime.executor()};
  FakeService service;
  std::unique_ptr<session::ServiceClient> client =
      session::ServiceClient::over([this](session::HttpRequest request) { return answer_from(&service, std::move(request)); });
  session::RefreshTokenStore store{keyring.handle()};
  session::Session session{*client, store, [] { return Clock::now(); }, std::nullopt};
  window::SiteScripts site{state};
  std::mutex announced_mutex;
  std::vector<bool> announced;  // with announced_mutex
  BrowserSignIn browser{state, *client, session, site};
};

}  // namespace zenvaro::sign_in::testing
