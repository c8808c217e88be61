#pragma once

// The price-alert poller: one task that, while the desktop session is signed
// in, fetches the user's alerts every fifteen minutes, announces the newly
// fired ones and remembers what it has seen. At most one runs at a time. It
// follows the session's signed-in signal: started on a sign-in, and a
// sign-out ends its wait at once.

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "alerts/alert_records.hpp"
#include "session/service_client.hpp"
#include "session/session.hpp"
#include "state/app_state.hpp"
#include "support/async/one_shot.hpp"
#include "support/async/task_group.hpp"

namespace zenvaro::alerts {

inline constexpr auto first_poll_delay = std::chrono::seconds(20);
// Counted from the end of one poll to the start of the next.
inline constexpr auto poll_interval = std::chrono::seconds(900);
inline constexpr char alert_list_path[] = "/v1/me/alerts";

// How the poller passes its waits. The program's own is timer_wait; tests
// pass one they drive by hand.
using PollerWait = std::function<boost::asio::awaitable<void>(std::chrono::seconds)>;

// A timer of `duration`.
[[nodiscard]] boost::asio::awaitable<void> timer_wait(std::chrono::seconds duration);

class AlertPoller {
 public:
  // Waits with `wait` unless a start passes its own.
  AlertPoller(AppState& state, session::ServiceClient& client, session::Session& session,
              PollerWait wait = &timer_wait);

  // The session's signal: a sign-in starts the poller, a sign-out ends a
  // running one's wait at once. Safe from any thread.
  void follow(bool signed_in);

  // Starts the poller task and returns at once. Does nothing in self-check
  // mode or once stopped; ends at once when another poller runs.
  void start();
  void start(PollerWait wait);

  // Ends the running poller and waits for it (see TaskGroup::stop()).
  void stop() { tasks_.stop(); }

  // The task itself, for a caller that starts it on its own terms.
  [[nodiscard]] boost::asio::awaitable<void> run(PollerWait wait);

  [[nodiscard]] bool running() const { return running_.load(); }

 private:
  [[nodiscard]] boost::asio::awaitable<void> poll_while_signed_in(PollerWait& wait);
  // `wait`, cut short by a sign-out; false when the sign-out came first.
  [[nodiscard]] boost::asio::awaitable<bool> wait_signed_in(PollerWait& wait, std::chrono::seconds duration,
                                                            async::OneShot<> signed_out);

  AppState& state_;
  session::ServiceClient& client_;
  session::Session& session_;
  const PollerWait wait_;
  // Taken with a swap at the start, so at most one poller runs.
  std::atomic<bool> running_{false};
  // Fired by a sign-out; a fresh one for each stretch of polling.
  Guarded<async::OneShot<>> signed_out_;
  // Last: its tasks use everything above.
  async::TaskGroup tasks_;
};

// Whether an id may go into the events path unchanged: ASCII letters,
// digits and "-" only.
[[nodiscard]] bool is_plain_alert_id(const std::string& id);

// "/v1/me/alerts/<id>/events".
[[nodiscard]] std::string alert_events_path(const std::string& id);

}  // namespace zenvaro::alerts
