#pragma once

// The update feature as the rest of the program sees it: checks from the
// menu and the background schedule, at most one at a time.

#include <atomic>
#include <chrono>
#include <memory>

#include <boost/asio/awaitable.hpp>

#include "state/app_state.hpp"
#include "updates/update_flow.hpp"

namespace zenvaro::updates {

inline constexpr auto first_update_check_delay = std::chrono::seconds(20);
inline constexpr auto update_check_interval = std::chrono::seconds(21600);

class UpdateChecker {
 public:
  UpdateChecker(AppState& state, std::shared_ptr<const UpdateServices> services)
      : state_(state), services_(std::move(services)) {}

  // One check with its dialogs; see check_for_updates.
  [[nodiscard]] boost::asio::awaitable<void> check(bool interactive);
  // The same as a task.
  void start_check(bool interactive);
  // Checks 20 seconds from now, then six hours after each check ended.
  void start_schedule();

  [[nodiscard]] bool running() const { return running_.load(); }

 private:
  [[nodiscard]] boost::asio::awaitable<void> schedule();

  AppState& state_;
  std::shared_ptr<const UpdateServices> services_;
  // True while a check's manifest request is in flight.
  std::atomic<bool> running_{false};
};

}  // namespace zenvaro::updates
