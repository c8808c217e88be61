#pragma once

// The asynchronous runtime: one io_context run by a small pool of worker
// threads carries every task, and a separate pool takes blocking calls so
// they never hold up a worker (see run_blocking.hpp).
//
// Like a socket or a timer, an object that tasks may be waiting on (an
// AsyncMutex, OneShot or BoundedQueue with parked waiters) must be destroyed
// before the runtime whose executor those tasks run on.
//
// How tasks are written (GCC 12 destroys some temporaries of a co_await
// expression twice, and a lambda coroutine's captures live in the closure,
// not in the coroutine frame):
//   - A coroutine is a named function or member function that takes its
//     inputs by value, or by reference only to objects that outlive it.
//     No coroutine lambdas with captures, and no lambda handed to co_spawn.
//   - No lambda and no braced temporary (`T{...}`) inside a co_await
//     expression: build it in a named local first, then
//     `co_await f(std::move(local))`.
//   - Blocking calls go through run_blocking() with a plain lambda that is
//     itself such a named local.
// The test lint.coroutines (scripts/lib/check_coroutines.py) finds the
// first two forms.

#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>

#include "support/async/run_blocking.hpp"

namespace zenvaro::async {

namespace net = boost::asio;

// Receives the exception that ended a task, on the thread that ran it.
using TaskErrorHandler = std::function<void(std::exception_ptr)>;

class Runtime {
 public:
  struct Threads {
    std::size_t workers = 2;
    std::size_t blocking = 1;
  };

  Runtime();
  explicit Runtime(Threads threads);
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  // Joins.
  ~Runtime();

  [[nodiscard]] net::any_io_executor executor() { return io_.get_executor(); }
  [[nodiscard]] net::any_io_executor blocking_executor() { return blocking_.get_executor(); }

  // Starts `task` on a strand of its own, so the task and the contenders of
  // its first_of() waits never run on two threads at once. An exception
  // that ends the task goes to `on_error`; with an empty `on_error` it ends
  // the process instead of vanishing. For tests and tools: the program's
  // tasks belong to the task group of their feature (task_group.hpp).
  void spawn(net::awaitable<void> task, TaskErrorHandler on_error);

  // Runs `fn` on a blocking-work thread; see run_blocking.hpp.
  template <typename Fn>
  [[nodiscard]] auto run_blocking(Fn fn) {
    return async::run_blocking(blocking_executor(), std::move(fn));
  }

  // Asks every thread to finish its current handler and return; tasks that
  // have not finished are abandoned. Returns at once; safe from any thread,
  // a task included. Calling it again changes nothing.
  void stop();

  // stop(), then waits for the threads to return. Must not be called from
  // one of the runtime's own threads.
  void join();

 private:
  net::io_context io_;
  net::executor_work_guard<net::io_context::executor_type> keep_running_;
  net::thread_pool blocking_;
  std::vector<std::thread> workers_;
  std::once_flag stopped_;
  std::mutex join_mutex_;
};

}  // namespace zenvaro::async
