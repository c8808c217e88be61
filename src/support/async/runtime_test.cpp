#include "support/async/runtime.hpp"

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <gtest/gtest.h>

#include "support/async/first_of.hpp"
#include "support/async/one_shot.hpp"

namespace zenvaro::async {
namespace {

using namespace std::chrono_literals;

// Blocks its caller until `parties` callers have arrived, or gives up.
class Rendezvous {
 public:
  explicit Rendezvous(int parties) : missing_(parties) {}
  bool arrive_and_wait(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    if (--missing_ == 0) all_here_.notify_all();
    return all_here_.wait_for(lock, limit, [this] { return missing_ <= 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable all_here_;
  int missing_;
};

std::string message_of(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  }
}

TEST(RuntimeTest, ReportsTheExceptionThatEndsATask) {
  Runtime runtime;
  std::promise<std::string> reported;
  std::promise<void> finished;
  auto failing = []() -> net::awaitable<void> {
    co_await sleep_for(1ms);
    throw std::runtime_error("refresh failed");
  };
  auto succeeding = [&]() -> net::awaitable<void> {
    finished.set_value();
    co_return;
  };
  runtime.spawn(failing(), [&](std::exception_ptr failure) { reported.set_value(message_of(failure)); });
  runtime.spawn(succeeding(), [&](std::exception_ptr) { ADD_FAILURE() << "a task that succeeded reported a failure"; });

  auto report = reported.get_future();
  ASSERT_EQ(report.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(report.get(), "refresh failed");
  EXPECT_EQ(finished.get_future().wait_for(10s), std::future_status::ready);
  runtime.join();
}

TEST(RuntimeTest, WorkersRunTasksSideBySide) {
  Runtime runtime(Runtime::Threads{.workers = 2, .blocking = 1});
  Rendezvous both(2);
  std::promise<bool> first;
  std::promise<bool> second;
  auto meet = [&](std::promise<bool>& met) -> net::awaitable<void> {
    met.set_value(both.arrive_and_wait(10s));
    co_return;
  };
  runtime.spawn(meet(first), nullptr);
  runtime.spawn(meet(second), nullptr);

  EXPECT_TRUE(first.get_future().get());
  EXPECT_TRUE(second.get_future().get());
}

// With a single worker, a blocking call that ran on the worker would starve
// the task it waits for.
TEST(RuntimeTest, BlockingWorkRunsOffTheWorkersAndResumesOnTheTasksStrand) {
  Runtime runtime(Runtime::Threads{.workers = 1, .blocking = 1});
  OneShot<> signal;
  std::promise<void> done;
  bool saw_signal = false;
  bool blocking_thread = false;
  bool resumed_on_strand = false;

  auto signaller = [&]() -> net::awaitable<void> {
    signal.fire();
    co_return;
  };
  auto task = [&]() -> net::awaitable<void> {
    const auto executor = co_await net::this_coro::executor;
    const auto* strand = executor.target<net::strand<net::any_io_executor>>();
    runtime.spawn(signaller(), nullptr);
    saw_signal = co_await runtime.run_blocking([&] {
      blocking_thread = runtime.blocking_executor().target<net::thread_pool::executor_type>()->running_in_this_thread();
      for (int i = 0; i < 10000 && !signal.fired(); ++i) std::this_thread::sleep_for(1ms);
      return signal.fired();
    });
    resumed_on_strand = strand != nullptr && strand->running_in_this_thread();
    done.set_value();
  };
  runtime.spawn(task(), nullptr);

  ASSERT_EQ(done.get_future().wait_for(20s), std::future_status::ready);
  EXPECT_TRUE(saw_signal);
  EXPECT_TRUE(blocking_thread);
  EXPECT_TRUE(resumed_on_strand);
}

TEST(RuntimeTest, BlockingWorkHandsBackValuesAndExceptions) {
  Runtime runtime;
  std::promise<std::string> outcome;
  auto task = [&]() -> net::awaitable<void> {
    std::string text = co_await runtime.run_blocking([] { return std::string("secret"); });
    bool ran = false;
    co_await runtime.run_blocking([&ran] { ran = true; });
    try {
      co_await runtime.run_blocking([]() -> int { throw std::runtime_error("keyring locked"); });
    } catch (const std::runtime_error& e) {
      text += std::string(" ") + (ran ? "ran" : "skipped") + " " + e.what();
    }
    outcome.set_value(text);
  };
  runtime.spawn(task(), nullptr);

  auto result = outcome.get_future();
  ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(result.get(), "secret ran keyring locked");
}

// A task can stop the runtime; joining then returns although another task
// still waits for a signal that never comes.
TEST(RuntimeTest, StopFromATaskLetsJoinReturn) {
  Runtime runtime;
  OneShot<> never;  // destroyed before the runtime, as waited-on objects must be
  std::promise<void> stopping;
  auto stopper = [&]() -> net::awaitable<void> {
    runtime.stop();
    stopping.set_value();
    co_return;
  };
  runtime.spawn(never.wait(), nullptr);
  runtime.spawn(stopper(), nullptr);

  ASSERT_EQ(stopping.get_future().wait_for(10s), std::future_status::ready);
  runtime.join();
}

}  // namespace
}  // namespace zenvaro::async
