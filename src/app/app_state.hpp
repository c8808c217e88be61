#pragma once

// The one shared application record. Each field has its own lock or is
// atomic; no code holds two of these locks at once.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "oauth/authorize_endpoint.hpp"
#include "session/refresh_token_store.hpp"
#include "session/service_client.hpp"
#include "session/session.hpp"
#include "shell/shell.hpp"
#include "smoke/self_check_state.hpp"
#include "support/async/one_shot.hpp"

namespace zenvaro::app {

using Clock = std::chrono::steady_clock;

// A value behind its own mutex.
template <typename T>
class Guarded {
 public:
  template <typename Fn>
  auto with(Fn&& fn) {
    const std::lock_guard lock(mutex_);
    return fn(value_);
  }

 private:
  std::mutex mutex_;
  T value_{};
};

// Account and update work that the menu and the navigation policy start as
// tasks. Each is filled in by the part of the program that owns it; an empty
// one means that feature is not part of this build's session yet.
struct AccountActions {
  std::function<void(std::optional<std::string> provider, std::string return_to)> browser_sign_in;
  // Ends the desktop session and calls `done` afterwards.
  std::function<void(std::function<void()> done)> sign_out;
  // The site's logout form in the window, then the native sign-out.
  std::function<void()> sign_out_window;
  // One update check with its dialogs; it finishes once the dialog, if
  // any, is open.
  std::function<boost::asio::awaitable<void>(bool interactive)> check_for_updates;
  std::function<void()> run_alert_poller;
  std::function<void()> run_self_check;
};

struct AppState {
  AppState(shell::Shell& shell, boost::asio::any_io_executor tasks,
           std::shared_ptr<smoke::SelfCheckState> self_check)
      : shell(shell), tasks(std::move(tasks)), self_check(std::move(self_check)) {}

  shell::Shell& shell;
  // Where tasks run: the asynchronous runtime's worker threads.
  boost::asio::any_io_executor tasks;
  // Present only in self-check mode.
  std::shared_ptr<smoke::SelfCheckState> self_check;
  std::function<Clock::time_point()> now = [] { return Clock::now(); };

  // The desktop session (set up by start-up): the service's API client, where
  // the refresh token is kept, and the token slot. `signed_in` is true while
  // the session holds a refresh token; the session writes it, anyone reads it.
  std::unique_ptr<session::ServiceClient> service_client;
  std::unique_ptr<session::RefreshTokenStore> refresh_tokens;
  std::unique_ptr<session::Session> session;
  std::atomic<bool> signed_in{false};
  oauth::AuthorizeEndpointCache authorize_endpoint_cache;
  // The cancel signal of the browser sign-in that started last.
  Guarded<std::optional<async::OneShot<>>> sign_in_cancel;
  // True while an update check's manifest request is in flight.
  std::atomic<bool> update_check_running{false};
  // True while the price-alert poller runs; taken with a swap at its start.
  std::atomic<bool> alert_poller_running{false};
  AccountActions actions;

  // The most recent command-line deep links, and the listener that acts on
  // deep-link events once the window exists (main thread only).
  Guarded<std::vector<std::string>> current_deep_links;
  std::function<void(const std::string& payload)> deep_link_listener;

  Guarded<std::optional<std::string>> pending_page_script;
  Guarded<std::optional<Clock::time_point>> checkout_deadline;
  Guarded<std::optional<Clock::time_point>> last_checkout_refresh;
};

}  // namespace zenvaro::app
