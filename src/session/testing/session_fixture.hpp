#pragma once

// The session's tests: a session over a recording credential store,
// steps run on the runtime with a limit, and the keyring entry they read.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "session/session.hpp"
#include "shell/testing/recording_credential_store.hpp"
#include "support/async/one_shot.hpp"
#include "support/async/runtime.hpp"

namespace zenvaro::session::testing {

inline const std::pair<std::string, std::string> entry{"oauth-refresh-token.app.zenvaro.desktop",
                                                       "oauth-refresh-token"};

// The token and revocation endpoints as the refresh tests play them: every
// request's body is kept; a refresh is answered with `answer` once the test
// lets the answers go, a revocation at once.
class TokenEndpoint {
 public:
  net::awaitable<ApiResult<HttpAnswer>> serve(HttpRequest request) {
    const bool refresh = request.body.starts_with("grant_type=refresh_token&");
    {
      const std::lock_guard lock(mutex_);
      (refresh ? refreshes_ : revocations_).push_back(request.body);
    }
    asked_.notify_all();
    if (!refresh) co_return HttpAnswer{200, "{}"};
    co_await released_.wait();
    const std::lock_guard lock(mutex_);
    co_return answer_;
  }

  void answer_with(ApiResult<HttpAnswer> answer) {
    const std::lock_guard lock(mutex_);
    answer_ = std::move(answer);
  }
  // From now on every refresh gets its answer.
  void release() { released_.fire(); }

  // Waits (a few seconds at most) until `count` refreshes have been asked for.
  bool await_refreshes(std::size_t count) {
    std::unique_lock lock(mutex_);
    return asked_.wait_for(lock, std::chrono::seconds(5), [&] { return refreshes_.size() >= count; });
  }
  std::vector<std::string> refreshes() const {
    const std::lock_guard lock(mutex_);
    return refreshes_;
  }
  std::vector<std::string> revocations() const {
    const std::lock_guard lock(mutex_);
    return revocations_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable asked_;
  async::OneShot<> released_;
  ApiResult<HttpAnswer> answer_ = HttpAnswer{500, "{}"};  // with mutex_
  std::vector<std::string> refreshes_;                    // with mutex_
  std::vector<std::string> revocations_;                  // with mutex_
};

// A session over a recording credential store whose requests go to the test's
// transports (`offline` records the revocations) or, for steps that send
// nothing, to the network client.
struct SessionFixture : ::testing::Test {
  // Nothing may run on the workers while the client goes away.
  ~SessionFixture() override { runtime.join(); }

  void open(bool in_memory, std::optional<std::string> loaded) {
    store = std::make_unique<RefreshTokenStore>(in_memory ? nullptr : keyring.handle());
    session = std::make_unique<Session>(*client, *store, [this] { return now; }, std::move(loaded), erase_retry);
  }

  // A session whose requests go to `revocations` instead of the network.
  void open_offline(std::optional<std::string> loaded) { open_over(*offline, std::move(loaded)); }

  // A session whose requests go to `service`.
  void open_over(ServiceClient& service, std::optional<std::string> loaded) {
    store = std::make_unique<RefreshTokenStore>(keyring.handle());
    session = std::make_unique<Session>(service, *store, [this] { return now; }, std::move(loaded), erase_retry);
  }

  // A session whose requests go to a new `endpoint`, once the earlier
  // session has ended.
  void open_refreshing(std::optional<std::string> loaded) {
    close();
    endpoint = std::make_unique<TokenEndpoint>();
    token_service = ServiceClient::over(
        [service = endpoint.get()](HttpRequest request) { return service->serve(std::move(request)); });
    open_over(*token_service, std::move(loaded));
  }

  // An offline session that reads its stored token itself.
  void open_loading() {
    store = std::make_unique<RefreshTokenStore>(keyring.handle());
    session = std::make_unique<Session>(*offline, *store, [this] { return now; }, erase_retry);
    session->load();
  }

  // An offline session whose start-up read of a stored token waits on the
  // locked keyring's unlock prompt; true once it does.
  bool open_with_the_read_on_the_prompt() {
    keyring.credentials[entry] = "stored";
    keyring.lock_keyring();
    open_loading();
    return keyring.await_keyring_prompt();
  }

  // Ends the session once its keyring thread has carried out what it was
  // asked: the credentials are then the test's to read.
  void close() { session.reset(); }

  bool stored(const std::string& token) {
    return keyring.await_credentials([&](const auto& held) { return held.contains(entry) && held.at(entry) == token; });
  }
  bool erased() {
    return keyring.await_credentials([](const auto& held) { return !held.contains(entry); });
  }

  static net::awaitable<ApiResult<HttpAnswer>> record(std::vector<std::string>* bodies, HttpRequest request) {
    bodies->push_back(request.body);
    co_return HttpAnswer{200, "{}"};
  }

  // co_spawn's future needs a default value, which a result has not.
  template <typename T>
  static net::awaitable<std::optional<T>> optional_of(net::awaitable<T> step) {
    co_return co_await std::move(step);
  }

  // Every step finishes within seconds whatever the keyring does.
  template <typename T>
  T run(net::awaitable<T> step) {
    auto done = net::co_spawn(runtime.executor(), optional_of(std::move(step)), net::use_future);
    if (done.wait_for(step_limit) != std::future_status::ready) throw std::runtime_error("the step is still waiting");
    return *done.get();
  }

  void run(net::awaitable<void> step) {
    auto done = net::co_spawn(runtime.executor(), std::move(step), net::use_future);
    if (done.wait_for(step_limit) != std::future_status::ready) throw std::runtime_error("the step is still waiting");
    done.get();
  }

  static constexpr auto step_limit = std::chrono::seconds(5);
  static constexpr auto erase_retry = std::chrono::milliseconds(20);

  async::Runtime runtime;
  std::unique_ptr<ServiceClient> client = ServiceClient::create(runtime.executor());
  std::vector<std::string> revocations;
  std::unique_ptr<ServiceClient> offline =
      ServiceClient::over([this](HttpRequest request) { return record(&revocations, std::move(request)); });
  std::unique_ptr<TokenEndpoint> endpoint;
  std::unique_ptr<ServiceClient> token_service;
  shell::testing::RecordingCredentialStore keyring;
  Clock::time_point now{std::chrono::hours(1)};
  std::unique_ptr<RefreshTokenStore> store;
  std::unique_ptr<Session> session;
};

}  // namespace zenvaro::session::testing
