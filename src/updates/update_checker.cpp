#include "updates/update_checker.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "support/async/runtime.hpp"

namespace zenvaro::updates {

namespace net = boost::asio;

net::awaitable<void> UpdateChecker::check(bool interactive) {
  co_await check_for_updates(state_, running_, services_, interactive);
}

void UpdateChecker::start_check(bool interactive) { async::spawn(state_.tasks, check(interactive), nullptr); }

// Each check is awaited before the next interval starts: a check ends once
// its dialog, if any, is open, so an unanswered offer does not hold up the
// schedule.
net::awaitable<void> UpdateChecker::schedule() {
  net::steady_timer timer(co_await net::this_coro::executor);
  timer.expires_after(first_update_check_delay);
  co_await timer.async_wait(net::use_awaitable);
  for (;;) {
    co_await check(false);
    timer.expires_after(update_check_interval);
    co_await timer.async_wait(net::use_awaitable);
  }
}

void UpdateChecker::start_schedule() { async::spawn(state_.tasks, schedule(), nullptr); }

}  // namespace zenvaro::updates
