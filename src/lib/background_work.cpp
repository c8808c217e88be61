#include "lib/background_work.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "support/async/runtime.hpp"

namespace zenvaro::lib {

namespace {

namespace net = boost::asio;

// Each check is awaited before the next interval starts: a check ends once
// its dialog, if any, is open, so an unanswered offer does not hold up the
// schedule.
net::awaitable<void> update_schedule(app::AppState& state) {
  net::steady_timer timer(co_await net::this_coro::executor);
  timer.expires_after(first_update_check_delay);
  co_await timer.async_wait(net::use_awaitable);
  for (;;) {
    auto check = state.actions.check_for_updates(false);
    co_await std::move(check);
    timer.expires_after(update_check_interval);
    co_await timer.async_wait(net::use_awaitable);
  }
}

}  // namespace

void run_update_schedule(app::AppState& state) {
  if (!state.actions.check_for_updates) return;
  async::spawn(state.tasks, update_schedule(state), nullptr);
}

void start_background_work(app::AppState& state, bool signed_in) {
  if (state.self_check) {
    if (state.actions.run_self_check) state.actions.run_self_check();
    return;
  }
  if (signed_in && state.actions.run_alert_poller) state.actions.run_alert_poller();
  run_update_schedule(state);
}

}  // namespace zenvaro::lib
