#include "support/async/runtime.hpp"

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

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

net::awaitable<void> fail_to_refresh() {
  co_await sleep_for(1ms);
  throw std::runtime_error("refresh failed");
}

net::awaitable<void> finish(std::promise<void>& finished) {
  finished.set_value();
  co_return;
}

net::awaitable<void> meet(Rendezvous& both, std::promise<bool>& met) {
  met.set_value(both.arrive_and_wait(10s));
  co_return;
}

// A task that waits, in a blocking call, for a signal that another task
// fires, and notes where each part ran.
struct BlockingHop {
  net::awaitable<void> fire_signal() {
    signal.fire();
    co_return;
  }

  net::awaitable<void> wait_for_signal(Runtime& runtime) {
    const auto executor = co_await net::this_coro::executor;
    const auto* strand = executor.target<net::strand<net::any_io_executor>>();
    runtime.spawn(fire_signal(), nullptr);
    auto poll_signal = [this, &runtime] {
      blocking_thread = runtime.blocking_executor().target<net::thread_pool::executor_type>()->running_in_this_thread();
      for (int i = 0; i < 10000 && !signal.fired(); ++i) std::this_thread::sleep_for(1ms);
      return signal.fired();
    };
    saw_signal = co_await runtime.run_blocking(std::move(poll_signal));
    resumed_on_strand = strand != nullptr && strand->running_in_this_thread();
    done.set_value();
  }

  OneShot<> signal;
  std::promise<void> done;
  bool saw_signal = false;
  bool blocking_thread = false;
  bool resumed_on_strand = false;
};

// Makes three blocking calls (a value, a side effect, an exception) and
// reports what came back as one line.
net::awaitable<void> hand_back(Runtime& runtime, std::promise<std::string>& outcome) {
  auto read_secret = [] { return std::string("secret"); };
  std::string text = co_await runtime.run_blocking(std::move(read_secret));
  bool ran = false;
  auto mark_ran = [&ran] { ran = true; };
  co_await runtime.run_blocking(std::move(mark_ran));
  auto fail = []() -> int { throw std::runtime_error("keyring locked"); };
  try {
    co_await runtime.run_blocking(std::move(fail));
  } catch (const std::runtime_error& e) {
    text += std::string(" ") + (ran ? "ran" : "skipped") + " " + e.what();
  }
  outcome.set_value(text);
}

net::awaitable<void> stop_runtime(Runtime& runtime, std::promise<void>& stopping) {
  runtime.stop();
  stopping.set_value();
  co_return;
}

TEST(RuntimeTest, ReportsTheExceptionThatEndsATask) {
  Runtime runtime;
  std::promise<std::string> reported;
  std::promise<void> finished;
  runtime.spawn(fail_to_refresh(), [&](std::exception_ptr failure) { reported.set_value(message_of(failure)); });
  runtime.spawn(finish(finished), [&](std::exception_ptr) { ADD_FAILURE() << "a task that succeeded reported a failure"; });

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
  runtime.spawn(meet(both, first), nullptr);
  runtime.spawn(meet(both, second), nullptr);

  EXPECT_TRUE(first.get_future().get());
  EXPECT_TRUE(second.get_future().get());
}

// With a single worker, a blocking call that ran on the worker would starve
// the task it waits for.
TEST(RuntimeTest, BlockingWorkRunsOffTheWorkersAndResumesOnTheTasksStrand) {
  Runtime runtime(Runtime::Threads{.workers = 1, .blocking = 1});
  BlockingHop hop;  // destroyed before the runtime, as waited-on objects must be
  runtime.spawn(hop.wait_for_signal(runtime), nullptr);

  ASSERT_EQ(hop.done.get_future().wait_for(20s), std::future_status::ready);
  EXPECT_TRUE(hop.saw_signal);
  EXPECT_TRUE(hop.blocking_thread);
  EXPECT_TRUE(hop.resumed_on_strand);
}

TEST(RuntimeTest, BlockingWorkHandsBackValuesAndExceptions) {
  Runtime runtime;
  std::promise<std::string> outcome;
  runtime.spawn(hand_back(runtime, outcome), nullptr);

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
  runtime.spawn(never.wait(), nullptr);
  runtime.spawn(stop_runtime(runtime, stopping), nullptr);

  ASSERT_EQ(stopping.get_future().wait_for(10s), std::future_status::ready);
  runtime.join();
}

}  // namespace
}  // namespace zenvaro::async
