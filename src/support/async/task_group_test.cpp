/*
 * Runs real coroutines on a Runtime and checks from the test thread how the group starts, cancels,
 * reports and counts them. The coroutines record their progress in a Holding or an atomic, and the
 * tests poll those with a time bound before they act, so that a stop meets tasks that are already
 * waiting. In each test the runtime and the failure collector are declared before the group and so
 * outlive it.
 */
#include "support/async/task_group.hpp"

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/async/one_shot.hpp"
#include "support/async/runtime.hpp"
#include "support/async/test_support.hpp"

namespace zenvaro::async {
namespace {

using namespace std::chrono_literals;

// What a task holds while it waits: the test watches it through a weak
// pointer, and `touched` tells whether the task went on after its wait.
struct Holding {
  // Written by the task before it sets `waiting`. It stays empty, and so counts as expired, when
  // the task never ran.
  std::weak_ptr<int> held;
  std::atomic<bool> waiting{false};
  std::atomic<bool> touched{false};
};

// `resource` is a by-value parameter and lives in the coroutine frame, so `held` expires only once
// the frame is destroyed.
net::awaitable<void> hold_and_sleep(Holding& watch, std::shared_ptr<int> resource) {
  watch.held = resource;
  watch.waiting = true;
  // An hour outlasts the test by far, so only cancellation can end this wait in time.
  co_await sleep_for(1h);
  watch.touched = true;
}

net::awaitable<void> hold_and_await(Holding& watch, std::shared_ptr<int> resource, OneShot<> never) {
  watch.held = resource;
  watch.waiting = true;
  co_await never.wait();
  watch.touched = true;
}

// A task that swallows the first cancellation still ends at its next wait.
net::awaitable<void> swallow_once(Holding& watch) {
  watch.waiting = true;
  try {
    co_await sleep_for(1h);
  } catch (const std::exception&) {
  }
  // Were this second wait not cancelled too, stop() would block for the whole hour.
  co_await sleep_for(1h);
  watch.touched = true;
}

net::awaitable<void> fail_after(std::chrono::milliseconds delay) {
  co_await sleep_for(delay);
  throw std::runtime_error("the poll broke");
}

net::awaitable<void> count_to(std::atomic<int>& counter, int target) {
  while (counter.load() < target) {
    counter.fetch_add(1);
    co_await sleep_for(1ms);
  }
}

net::awaitable<void> mark(std::atomic<bool>& ran) {
  ran = true;
  co_return;
}

// Polls up to 1000 times, 5 ms apart, so it gives up after about five seconds; the last load
// decides.
bool wait_until(const std::atomic<bool>& flag) {
  for (int i = 0; i < 1000 && !flag.load(); ++i) std::this_thread::sleep_for(5ms);
  return flag.load();
}

TEST(TaskGroup, StopEndsWaitingTasksAndReleasesWhatTheyHold) {
  Runtime runtime;
  testing::Failures failures;
  TaskGroup group(runtime.executor(), failures.handler());
  std::vector<std::unique_ptr<Holding>> watches;
  OneShot<> never;
  for (int i = 0; i < 3; ++i) {
    watches.push_back(std::make_unique<Holding>());
    // The temporary pointer is moved into the task, so the test keeps no owner that could hold the
    // resource alive.
    ASSERT_TRUE(group.spawn(hold_and_sleep(*watches.back(), std::make_shared<int>(i))));
    watches.push_back(std::make_unique<Holding>());
    ASSERT_TRUE(group.spawn(hold_and_await(*watches.back(), std::make_shared<int>(i), never)));
  }
  watches.push_back(std::make_unique<Holding>());
  ASSERT_TRUE(group.spawn(swallow_once(*watches.back())));
  // A task cancelled before it ran would leave `held` empty and pass the checks below without
  // proving anything.
  for (const auto& watch : watches) ASSERT_TRUE(wait_until(watch->waiting));
  EXPECT_EQ(group.running(), watches.size());

  group.stop();
  EXPECT_EQ(group.running(), 0U);
  for (const auto& watch : watches) {
    EXPECT_TRUE(watch->held.expired()) << "a stopped task still holds its resource";
    EXPECT_FALSE(watch->touched) << "a stopped task went on after its wait";
  }
  // Cancellation is how a stopped task ends, not a fault.
  EXPECT_TRUE(failures.messages().empty());
}

TEST(TaskGroup, TaskStartedAfterStopNeverRuns) {
  Runtime runtime;
  testing::Failures failures;
  TaskGroup group(runtime.executor(), failures.handler());
  group.stop();
  std::atomic<bool> ran{false};
  EXPECT_FALSE(group.spawn(mark(ran)));
  group.stop();
  // With the runtime's threads joined, none of them can still be about to set `ran`.
  runtime.join();
  EXPECT_FALSE(ran);
  EXPECT_EQ(group.running(), 0U);
}

TEST(TaskGroup, ExceptionIsReportedAndEndsOnlyItsTask) {
  Runtime runtime;
  testing::Failures failures;
  TaskGroup group(runtime.executor(), failures.handler());
  std::atomic<int> counter{0};
  ASSERT_TRUE(group.spawn(fail_after(5ms)));
  // A million steps of at least 1 ms take over 16 minutes, so this task is still counting whenever
  // the test looks.
  ASSERT_TRUE(group.spawn(count_to(counter, 1'000'000)));
  for (int i = 0; i < 1000 && failures.messages().empty(); ++i) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(failures.messages(), std::vector<std::string>{"the poll broke"});

  // The other task and the group go on.
  const int seen = counter.load();
  std::this_thread::sleep_for(50ms);
  EXPECT_GT(counter.load(), seen);
  EXPECT_EQ(group.running(), 1U);
  std::atomic<bool> ran{false};
  ASSERT_TRUE(group.spawn(mark(ran)));
  EXPECT_TRUE(wait_until(ran));
  group.stop();
  // Still the one message from before: cancelling the counting task added none.
  EXPECT_EQ(failures.messages().size(), 1U);
}

// Tasks that start and end while others stop the group: every task either
// never runs or is waited for, whatever the interleaving.
TEST(TaskGroup, SpawnsRacingStopAreAllAccountedFor) {
  for (int round = 0; round < 20; ++round) {
    Runtime runtime(Runtime::Threads{4, 1});
    testing::Failures failures;
    auto group = std::make_unique<TaskGroup>(runtime.executor(), failures.handler());
    std::atomic<int> started{0};
    std::atomic<int> accepted{0};
    std::vector<std::thread> spawners;
    std::vector<std::unique_ptr<Holding>> watches(200);
    for (auto& watch : watches) watch = std::make_unique<Holding>();
    for (int t = 0; t < 4; ++t) {
      spawners.emplace_back([&, t] {
        // Thread t takes every fourth index from t, for example 1, 5, ... 197 for t = 1, so each
        // watch goes to exactly one task.
        for (int i = t; i < 200; i += 4) {
          // Counted before the spawn. At 100 started, at most one call per thread is unfinished,
          // so at least 96 have returned before stop() begins.
          started.fetch_add(1);
          if (group->spawn(hold_and_sleep(*watches[static_cast<std::size_t>(i)], std::make_shared<int>(i)))) {
            accepted.fetch_add(1);
          }
        }
      });
    }
    while (started.load() < 100) std::this_thread::yield();
    group->stop();
    // The spawners still use the group after stop(), so they must be joined before it is reset.
    for (std::thread& spawner : spawners) spawner.join();
    EXPECT_EQ(group->running(), 0U);
    group.reset();
    for (const auto& watch : watches) {
      EXPECT_TRUE(watch->held.expired());
      EXPECT_FALSE(watch->touched);
    }
    EXPECT_GT(accepted.load(), 0);
    EXPECT_TRUE(failures.messages().empty());
  }
}

}  // namespace
}  // namespace zenvaro::async
