#pragma once

// The shared record over a recording shell, with a task queue that tests
// drain by hand so that every step is deterministic, and a main window
// whose menu holds the price-alert item.

#include <atomic>
#include <chrono>
#include <exception>
#include <string>
#include <thread>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include "shell/testing/recording_shell.hpp"
#include "state/app_state.hpp"
#include "window/main_window_ops.hpp"

namespace zenvaro::testing {

// A window showing `address` whose menu holds only the price-alert item.
inline shell::WindowOptions window_with_alert_item(const std::string& address, bool alerts_checked) {
  shell::WindowOptions options;
  options.first_page = address;
  options.menu = {{"&Account",
                   {shell::MenuItem{shell::MenuItem::Kind::check, "alerts", window::alerts_toggle_id, {},
                                    alerts_checked}}}};
  return options;
}

// Whether the price-alert item of the shell's window is checked.
inline bool alert_item_checked(const shell::testing::RecordingShell& shell) {
  for (const auto& menu : shell.window_options.menu) {
    for (const auto& item : menu.items) {
      if (item.id == window::alerts_toggle_id) return item.checked;
    }
  }
  return false;
}

struct WindowFixture {
  explicit WindowFixture(RunMode mode = RunMode::normal) : state(shell, tasks.get_executor(), mode) {
    state.now = [this] { return now; };
  }

  void open_window(const std::string& address, bool alerts_checked = false) {
    static_cast<void>(shell.create_window(window_with_alert_item(address, alerts_checked), {}));
  }

  // Runs tasks and main-thread work until both are idle.
  void settle() {
    for (;;) {
      tasks.restart();
      const std::size_t ran = tasks.poll() + shell.run_dispatched();
      if (ran == 0) return;
    }
  }

  // Starts `task` on the tasks; an exception that ends it comes out of the
  // settle() that runs it.
  void start(boost::asio::awaitable<void> task) {
    boost::asio::co_spawn(tasks, std::move(task), [](std::exception_ptr failure) {
      if (failure) std::rethrow_exception(failure);
    });
  }

  // Runs `blocking` (a stop() that waits for tasks) on a thread of its own
  // while this thread runs the tasks and the main-thread work it waits for.
  template <typename Fn>
  void settle_while(Fn blocking) {
    std::atomic<bool> done{false};
    std::thread waiting([&] {
      blocking();
      done = true;
    });
    while (!done) {
      settle();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    waiting.join();
    settle();
  }

  bool alerts_checked() const { return alert_item_checked(shell); }

  boost::asio::io_context tasks;
  shell::testing::RecordingShell shell;
  Clock::time_point now{};
  AppState state;
};

}  // namespace zenvaro::testing
