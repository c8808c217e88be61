#pragma once

// The running tasks of one feature. Each task runs on a strand of its own
// with a cancellation signal of its own. stop() cancels every task (a
// terminal cancellation: the timer, socket, OneShot, queue, lock or
// first_of() a task waits on ends at once with operation_aborted, and so
// does every later wait of that task) and returns only after each one has
// ended and its frame, with everything it held, is gone. A task started
// after stop() never runs.
//
// An exception that escapes a task ends that task only: it goes to the
// group's reporter, and the group, its other tasks and the program go on.
// The operation_aborted of a task cancelled by stop() is its normal end and
// is not reported.
//
// stop(), and so the destructor, blocks: call it where no task of the group
// runs and while the executor's threads still run (the main thread at
// shut-down, before the runtime joins). A task that sits in a blocking call
// (run_blocking) holds it up until that call returns. The owner declares
// its group after everything the tasks use, so the group stops first.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/strand.hpp>

namespace zenvaro::async {

namespace net = boost::asio;

// Learns of an exception that ended a task, on the thread that ran it.
using TaskFailureReporter = std::function<void(std::exception_ptr)>;

// The program's reporter: one line on standard error naming what failed.
[[nodiscard]] TaskFailureReporter report_to_stderr(std::string what);

class TaskGroup {
 public:
  TaskGroup(net::any_io_executor executor, TaskFailureReporter report);
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;
  // stop().
  ~TaskGroup();

  // Starts `task`; false, and the task is dropped without running, once
  // stop() has been called. Safe from any thread, a task of the group
  // included.
  bool spawn(net::awaitable<void> task);

  // Cancels every task and waits until all have ended. Calling it again
  // changes nothing.
  void stop();

  // Where the tasks run, for what they start beside them (sockets, timers).
  [[nodiscard]] const net::any_io_executor& executor() const { return executor_; }

  // Tasks started and not yet ended.
  [[nodiscard]] std::size_t running() const;

 private:
  struct Task {
    net::strand<net::any_io_executor> strand;
    std::shared_ptr<net::cancellation_signal> cancel;
  };
  // Shared with the tasks' completions, which may still be unwinding when
  // stop() has seen the last one end.
  struct State {
    explicit State(TaskFailureReporter report) : report(std::move(report)) {}
    TaskFailureReporter report;
    std::mutex mutex;
    std::condition_variable ended;
    std::map<std::uint64_t, Task> tasks;  // with mutex
    std::uint64_t started = 0;            // with mutex
    bool stopping = false;                // with mutex
  };

  static void task_ended(const std::shared_ptr<State>& state, std::uint64_t id, std::exception_ptr failure);

  net::any_io_executor executor_;
  std::shared_ptr<State> state_;
};

}  // namespace zenvaro::async
