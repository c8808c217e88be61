#pragma once

// Helpers for the tests of the asynchronous primitives: running a context on
// several threads with a bound on the time, starting checked tasks, and a
// stand-in for the window's main thread (a plain thread with a job queue).

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>

#include "support/async/runtime.hpp"

namespace zenvaro::async {

// The tests' way to start a task on `executor` without a group: on a strand
// of its own, with an exception going to `on_error`, or ending the process
// when `on_error` is empty. The program's tasks belong to task groups.
inline void spawn(const net::any_io_executor& executor, net::awaitable<void> task, TaskErrorHandler on_error) {
  net::co_spawn(net::make_strand(executor), std::move(task), [on_error = std::move(on_error)](std::exception_ptr failure) {
    if (!failure) return;
    if (!on_error) std::rethrow_exception(failure);
    on_error(failure);
  });
}

}  // namespace zenvaro::async

namespace zenvaro::async::testing {

// Runs `io` on `threads` threads until it runs out of work; false when it
// still had work after `limit` (a waiter or timer left behind, or a hang).
inline bool run_until_idle(boost::asio::io_context& io, std::size_t threads,
                           std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  std::vector<std::thread> pool;
  for (std::size_t i = 0; i < threads; ++i) pool.emplace_back([&] { io.run_for(limit); });
  for (std::thread& thread : pool) thread.join();
  return io.stopped();
}

// Collects what ended tasks with an exception. Its handler also serves as a
// plain co_spawn completion, which reports success as a null pointer.
class Failures {
 public:
  TaskErrorHandler handler() {
    return [this](std::exception_ptr failure) {
      if (!failure) return;
      std::string what = "unknown exception";
      try {
        std::rethrow_exception(failure);
      } catch (const std::exception& e) {
        what = e.what();
      } catch (...) {
      }
      const std::lock_guard lock(mutex_);
      messages_.push_back(what);
    };
  }

  [[nodiscard]] std::vector<std::string> messages() const {
    const std::lock_guard lock(mutex_);
    return messages_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> messages_;
};

// A thread that runs posted jobs in order, as the GTK main loop does.
class MainLoop {
 public:
  MainLoop() : thread_([this] { loop(); }) {}
  MainLoop(const MainLoop&) = delete;
  MainLoop& operator=(const MainLoop&) = delete;
  ~MainLoop() {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

  void post(std::function<void()> job) {
    {
      const std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
  }

  [[nodiscard]] std::thread::id id() const { return thread_.get_id(); }

 private:
  void loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return done_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      // Destroyed here, on this thread, as the main loop would.
      job = nullptr;
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace zenvaro::async::testing
