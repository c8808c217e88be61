/*
 * Drives the signal through parking, firing, late waiting, cancellation and the loss of its last
 * copy. Small named coroutines are spawned on an io_context, polled once where they must be parked
 * before the next step, and then the context is run dry. They report through references to the
 * test's locals, so those locals have to outlive the run.
 */
#include "support/async/one_shot.hpp"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/system/system_error.hpp>
#include <gtest/gtest.h>

#include "support/async/first_of.hpp"
#include "support/async/runtime.hpp"
#include "support/async/test_support.hpp"

namespace zenvaro::async {
namespace {

using namespace std::chrono_literals;
using testing::Failures;
using testing::run_until_idle;

// Waits for `shot` and adds its value to `seen`, guarded by `seen_mutex`.
net::awaitable<void> collect(OneShot<std::string>& shot, std::mutex& seen_mutex, std::vector<std::string>& seen) {
  std::string value = co_await shot.wait();
  // Each collector has a strand of its own, so only this mutex keeps two of them from pushing at
  // once.
  const std::lock_guard lock(seen_mutex);
  seen.push_back(std::move(value));
}

net::awaitable<void> wake_on(OneShot<>& flag, bool& woke) {
  co_await flag.wait();
  woke = true;
}

net::awaitable<void> race_a_short_timer(OneShot<int>& shot, std::optional<std::size_t>& winner) {
  // Nobody fires the signal in this race, so the timer wins and the index is 1.
  auto first = co_await first_of(shot.wait(), sleep_for(1ms));
  winner = first.index();
}

// Keeps the error that ends `wait`.
net::awaitable<void> note_failure(net::awaitable<int> wait, std::optional<boost::system::error_code>& reason) {
  try {
    // A wait that ends normally leaves `reason` empty, and its value is dropped.
    co_await std::move(wait);
  } catch (const boost::system::system_error& e) {
    reason = e.code();
  }
}

TEST(OneShotTest, FiredFromAPlainThreadWakesEveryWaiterWithTheFirstValue) {
  net::io_context io;
  Failures failures;
  OneShot<std::string> shot;
  std::mutex seen_mutex;
  std::vector<std::string> seen;

  for (int i = 0; i < 6; ++i) spawn(io.get_executor(), collect(shot, seen_mutex, seen), failures.handler());
  io.poll();  // every waiter is now parked
  ASSERT_FALSE(shot.fired());

  // Both flags start at the opposite of the expected result, so a call that stored nothing would
  // fail the test.
  std::atomic<bool> first_fire{false};
  std::atomic<bool> second_fire{true};
  // One thread makes both calls, which fixes their order: "first" is stored and "second" is
  // refused.
  std::thread firing([&] {
    first_fire = shot.fire("first");
    second_fire = shot.fire("second");
  });
  firing.join();
  // A waiter that comes after the signal finishes at once with the same value.
  spawn(io.get_executor(), collect(shot, seen_mutex, seen), failures.handler());

  ASSERT_TRUE(run_until_idle(io, 4));
  EXPECT_TRUE(failures.messages().empty());
  EXPECT_TRUE(first_fire);
  EXPECT_FALSE(second_fire);
  // Six parked waiters and the late one make seven copies of "first".
  EXPECT_EQ(seen, std::vector<std::string>(7, "first"));
}

TEST(OneShotTest, FlagFiresOnceAndReleasesItsWaiter) {
  net::io_context io;
  Failures failures;
  OneShot<> flag;
  bool woke = false;

  spawn(io.get_executor(), wake_on(flag, woke), failures.handler());
  io.poll();
  EXPECT_FALSE(woke);
  std::thread([&] { EXPECT_TRUE(flag.fire()); }).join();
  EXPECT_FALSE(flag.fire());

  ASSERT_TRUE(run_until_idle(io, 2));
  EXPECT_TRUE(failures.messages().empty());
  EXPECT_TRUE(woke);
  EXPECT_TRUE(flag.fired());
}

// A cancelled waiter must leave the signal: a parked waiter counts as work,
// so the context only runs dry when it is gone.
TEST(OneShotTest, CancelledWaiterLeavesNothingBehind) {
  net::io_context io;
  Failures failures;
  OneShot<int> shot;
  std::optional<std::size_t> winner;

  spawn(io.get_executor(), race_a_short_timer(shot, winner), failures.handler());

  ASSERT_TRUE(run_until_idle(io, 2));
  EXPECT_TRUE(failures.messages().empty());
  EXPECT_EQ(winner, 1U);
  // True shows that losing the race did not fire the signal; firing with no waiter left still
  // counts.
  EXPECT_TRUE(shot.fire(3));
}

TEST(OneShotTest, WaitersLearnWhenNobodyCanFireAnyMore) {
  net::io_context io;
  Failures failures;
  // The optional lets the test destroy the only copy of the signal while a coroutine waits on it.
  auto shot = std::make_optional<OneShot<int>>();
  std::optional<boost::system::error_code> reason;

  spawn(io.get_executor(), note_failure(shot->wait(), reason), failures.handler());
  // Parks the waiter before the reset; otherwise it would find the signal gone on arrival and take
  // the other abort path.
  io.poll();
  shot.reset();

  ASSERT_TRUE(run_until_idle(io, 2));
  EXPECT_TRUE(failures.messages().empty());
  EXPECT_EQ(reason, boost::system::error_code(net::error::operation_aborted));
}

}  // namespace
}  // namespace zenvaro::async
