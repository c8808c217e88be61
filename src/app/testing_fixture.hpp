#pragma once

// A shared state over a recording shell, with a task queue that tests drain
// by hand so that every step is deterministic.

#include <boost/asio/io_context.hpp>

#include "app/app_state.hpp"
#include "app/main_window.hpp"
#include "app/menu.hpp"
#include "shell/testing/recording_shell.hpp"

namespace zenvaro::app::testing {

struct AppFixture {
  explicit AppFixture(std::shared_ptr<smoke::SelfCheckState> self_check = nullptr)
      : state(shell, tasks.get_executor(), std::move(self_check)) {
    state.now = [this] { return now; };
  }

  // Creates the main window showing `address`.
  void open_window(const std::string& address, bool alerts_checked = false) {
    static_cast<void>(create_main_window(state, address, build_menu(alerts_checked), state.self_check != nullptr));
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
        if (item.id == alerts_toggle_id) return item.checked;
      }
    }
    return false;
  }

  boost::asio::io_context tasks;
  shell::testing::RecordingShell shell;
  Clock::time_point now{};
  AppState state;
};

}  // namespace zenvaro::app::testing
