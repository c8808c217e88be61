#include "lib/background_work.hpp"

#include <memory>

#include <boost/asio/steady_timer.hpp>

namespace zenvaro::lib {

namespace {

void schedule_update_check(app::AppState& state, std::shared_ptr<boost::asio::steady_timer> timer,
                           std::chrono::seconds delay) {
  timer->expires_after(delay);
  timer->async_wait([&state, timer](const boost::system::error_code& error) {
    if (error) return;
    state.actions.check_for_updates(false);
    schedule_update_check(state, timer, update_check_interval);
  });
}

}  // namespace

void run_update_schedule(app::AppState& state) {
  if (!state.actions.check_for_updates) return;
  schedule_update_check(state, std::make_shared<boost::asio::steady_timer>(state.tasks), first_update_check_delay);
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
