#pragma once

// The update feature: checks from the menu and the background schedule, at
// most one at a time, each with its dialogs, and the install that an
// accepted offer starts, at most one at a time. It owns its running tasks:
// stop() ends them, and once it has returned no dialog of the feature opens
// and an answer to one already open does nothing.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "shell/shell.hpp"
#include "state/app_state.hpp"
#include "support/async/task_group.hpp"
#include "updates/update_installer.hpp"
#include "updates/update_services.hpp"
#include "updates/update_transport.hpp"
#include "updates/updater.hpp"

namespace zenvaro::updates {

inline constexpr auto first_update_check_delay = std::chrono::seconds(20);
inline constexpr auto update_check_interval = std::chrono::seconds(21600);

class UpdateChecker {
 public:
  UpdateChecker(AppState& state, UpdaterSettings settings, const UpdateServices& services);
  UpdateChecker(const UpdateChecker&) = delete;
  UpdateChecker& operator=(const UpdateChecker&) = delete;
  // stop().
  ~UpdateChecker();

  // One check as a task; it ends once its dialog, if any, is open. A check
  // started while another is in flight ends at once. Only an interactive
  // check reports that nothing is new or that the check failed.
  void start_check(bool interactive);
  // Checks 20 seconds from now, then six hours after each check ended.
  void start_schedule();
  // Ends the checks, the schedule and an install that has not yet started
  // the installer, and waits until they have; see TaskGroup::stop().
  void stop();

  // A check's manifest request is in flight.
  [[nodiscard]] bool checking() const { return checking_.load(); }
  // An install runs: accepting another open offer starts nothing.
  [[nodiscard]] bool installing() const { return installing_.load(); }

 private:
  // What the main thread reaches of the feature: a dialog opens, and its
  // answer reaches the feature, only while this is set.
  struct MainThreadEntry {
    std::mutex mutex;
    UpdateChecker* feature = nullptr;  // with mutex
  };

  [[nodiscard]] boost::asio::awaitable<void> check(bool interactive);
  [[nodiscard]] boost::asio::awaitable<CheckResult> run_check();
  [[nodiscard]] boost::asio::awaitable<void> schedule();
  // Downloads, verifies and starts the installer, then ends the process;
  // any failure shows the install-failed dialog and the program goes on.
  [[nodiscard]] boost::asio::awaitable<void> install(OfferedUpdate update);
  // Everything up to the installer's start; nothing once it runs.
  [[nodiscard]] boost::asio::awaitable<std::optional<Failure>> try_install(OfferedUpdate update);
  // Opens the dialog on the main thread and returns once it is open.
  [[nodiscard]] boost::asio::awaitable<void> show_dialog(shell::MessageBox box, shell::MessageAnswer answer);
  // The offer's answer, on the main thread: an install unless one runs.
  void accept(OfferedUpdate update);

  AppState& state_;
  const UpdaterSettings settings_;
  const std::shared_ptr<UpdateTransport> transport_;
  const std::shared_ptr<UpdateInstaller> installer_;
  const boost::asio::any_io_executor blocking_;
  std::atomic<bool> checking_{false};
  std::atomic<bool> installing_{false};
  const std::shared_ptr<MainThreadEntry> entry_;
  // Last: its tasks use everything above.
  async::TaskGroup tasks_;
};

}  // namespace zenvaro::updates
