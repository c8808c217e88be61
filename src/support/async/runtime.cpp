/*
 * Runs one io_context on a fixed set of threads, gives every spawned task its own strand, and
 * shuts down by stopping both pools before joining their threads.
 */
#include "support/async/runtime.hpp"

#include <algorithm>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/strand.hpp>

namespace zenvaro::async {

void Runtime::spawn(net::awaitable<void> task, TaskErrorHandler on_error) {
  net::co_spawn(net::make_strand(executor()), std::move(task), [on_error = std::move(on_error)](std::exception_ptr failure) {
    if (!failure) return;
    // Escaping the worker's run loop ends the process: loud, never silent.
    if (!on_error) std::rethrow_exception(failure);
    on_error(failure);
  });
}

Runtime::Runtime() : Runtime(Threads{}) {}

Runtime::Runtime(Threads threads)
    : io_(static_cast<int>(std::max<std::size_t>(threads.workers, 1))),
      keep_running_(io_.get_executor()),
      blocking_(std::max<std::size_t>(threads.blocking, 1)) {
  // A request for zero workers becomes one, since without a thread no task would ever run.
  const std::size_t count = std::max<std::size_t>(threads.workers, 1);
  workers_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) workers_.emplace_back([this] { io_.run(); });
}

Runtime::~Runtime() { join(); }

void Runtime::stop() {
  std::call_once(stopped_, [this] {
    io_.stop();
    blocking_.stop();
  });
}

void Runtime::join() {
  // Needed first: keep_running_ would otherwise hold the workers in run() for good.
  stop();
  const std::lock_guard lock(join_mutex_);
  for (std::thread& worker : workers_) {
    // A joined thread is no longer joinable, so the destructor may follow an explicit join().
    if (worker.joinable()) worker.join();
  }
  blocking_.join();
}

}  // namespace zenvaro::async
