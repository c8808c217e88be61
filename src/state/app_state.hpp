#pragma once

// The one record every floor of the program shares: the window shell, where
// tasks run, the clock and the run mode. Each feature keeps its own state in
// an object of its own.

#include <chrono>
#include <functional>
#include <mutex>
#include <utility>

#include <boost/asio/any_io_executor.hpp>

#include "shell/shell.hpp"

namespace zenvaro {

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

enum class RunMode { normal, self_check };

struct AppState {
  AppState(shell::Shell& shell, boost::asio::any_io_executor tasks, RunMode mode = RunMode::normal)
      : shell(shell), tasks(std::move(tasks)), mode(mode) {}

  [[nodiscard]] bool self_check() const { return mode == RunMode::self_check; }

  shell::Shell& shell;
  // Where tasks run: the asynchronous runtime's worker threads.
  boost::asio::any_io_executor tasks;
  const RunMode mode;
  std::function<Clock::time_point()> now = [] { return Clock::now(); };
};

}  // namespace zenvaro
