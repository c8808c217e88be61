#pragma once

// The shared record over a recording shell, with a task queue that tests
// drain by hand so that every step is deterministic, and a main window
// whose menu holds the price-alert item.

#include <string>

#include <boost/asio/io_context.hpp>

#include "shell/testing/recording_shell.hpp"
#include "state/app_state.hpp"
#include "window/main_window_ops.hpp"

namespace zenvaro::testing {

struct WindowFixture {
  explicit WindowFixture(RunMode mode = RunMode::normal) : state(shell, tasks.get_executor(), mode) {
    state.now = [this] { return now; };
  }

  // A window showing `address`, with only the price-alert item in its menu.
  void open_window(const std::string& address, bool alerts_checked = false) {
    shell::WindowOptions options;
    options.first_page = address;
    options.menu = {{"&Account",
                     {shell::MenuItem{shell::MenuItem::Kind::check, "alerts", window::alerts_toggle_id, {},
                                      alerts_checked}}}};
    static_cast<void>(shell.create_window(options, {}));
  }

  // Runs tasks and main-thread work until both are idle.
  void settle() {
    for (;;) {
      tasks.restart();
      const std::size_t ran = tasks.poll() + shell.run_dispatched();
      if (ran == 0) return;
    }
  }

  bool alerts_checked() const {
    for (const auto& menu : shell.window_options.menu) {
      for (const auto& item : menu.items) {
        if (item.id == window::alerts_toggle_id) return item.checked;
      }
    }
    return false;
  }

  boost::asio::io_context tasks;
  shell::testing::RecordingShell shell;
  Clock::time_point now{};
  AppState state;
};

}  // namespace zenvaro::testing
