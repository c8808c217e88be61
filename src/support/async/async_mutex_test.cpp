#include "support/async/async_mutex.hpp"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>
#include <gtest/gtest.h>

#include "support/async/first_of.hpp"
#include "support/async/one_shot.hpp"
#include "support/async/test_support.hpp"

namespace zenvaro::async {
namespace {

using namespace std::chrono_literals;
using testing::Failures;
using testing::run_until_idle;

// Workers that take the lock in turn and count how many hold it at once.
struct Exclusion {
  net::awaitable<void> worker(int rounds) {
    for (int i = 0; i < rounds; ++i) {
      AsyncMutex::Guard guard = co_await mutex.lock();
      const int now_inside = ++inside;
      int seen = most_inside.load();
      while (now_inside > seen && !most_inside.compare_exchange_weak(seen, now_inside)) {
      }
      const int before = counter;
      co_await sleep_for(200us);
      counter = before + 1;
      --inside;
    }
  }

  AsyncMutex mutex;
  std::atomic<int> inside{0};
  std::atomic<int> most_inside{0};
  int counter = 0;  // deliberately unsynchronised: only the lock protects it
};

TEST(AsyncMutexTest, HoldersExcludeEachOtherAcrossAwaitsOnSeveralThreads) {
  net::io_context io;
  Failures failures;
  Exclusion check;
  for (int task = 0; task < 12; ++task) spawn(io.get_executor(), check.worker(8), failures.handler());

  ASSERT_TRUE(run_until_idle(io, 4));
  EXPECT_TRUE(failures.messages().empty());
  EXPECT_EQ(check.counter, 12 * 8);
  EXPECT_EQ(check.most_inside.load(), 1);
  EXPECT_TRUE(check.mutex.try_lock().has_value());
}

// Eight waiters queue up for a held lock; the fourth (index 3) gives up.
struct ArrivalOrder {
  net::awaitable<void> waiter(int index) {
    if (index == 3) {
      auto first = co_await first_of(mutex.lock(), cancel_third.wait());
      third_gave_up = first.index() == 1;
      third_done.fire();
      co_return;
    }
    AsyncMutex::Guard guard = co_await mutex.lock();
    order.push_back(index);
    co_await sleep_for(500us);
  }

  net::awaitable<void> launcher(TaskErrorHandler on_error) {
    const auto strand = co_await net::this_coro::executor;
    for (int index = 0; index < 8; ++index) net::co_spawn(strand, waiter(index), on_error);
    // The strand runs in order: once this resumes, every waiter is parked.
    co_await net::post(strand, net::use_awaitable);
    EXPECT_FALSE(mutex.try_lock().has_value()) << "a newcomer must not overtake the queue";
    cancel_third.fire();
    // Leaving the queue must not wait for the lock to come round.
    co_await third_done.wait();
    held.reset();
  }

  AsyncMutex mutex;
  std::optional<AsyncMutex::Guard> held;
  OneShot<> cancel_third;
  OneShot<> third_done;
  std::vector<int> order;  // written by one strand only
  bool third_gave_up = false;
};

// Waiters all start on one strand in a known order, so each is parked before
// the next one starts; the holder then releases from another strand.
TEST(AsyncMutexTest, ServesWaitersInArrivalOrderAndSkipsCancelledOnes) {
  net::io_context io;
  Failures failures;
  ArrivalOrder check;
  check.held = check.mutex.try_lock();
  ASSERT_TRUE(check.held.has_value());
  spawn(io.get_executor(), check.launcher(failures.handler()), failures.handler());

  ASSERT_TRUE(run_until_idle(io, 4));
  EXPECT_TRUE(failures.messages().empty());
  EXPECT_TRUE(check.third_gave_up);
  EXPECT_EQ(check.order, (std::vector<int>{0, 1, 2, 4, 5, 6, 7}));
  EXPECT_TRUE(check.mutex.try_lock().has_value());
}

// One holder that always waits for the lock, and impatient ones that give
// up when a short timer fires first.
struct TimerRace {
  net::awaitable<void> hold() {
    if (++inside > 1) ++overlaps;
    co_await sleep_for(300us);
    --inside;
  }

  net::awaitable<void> holder() {
    for (int i = 0; i < 60; ++i) {
      AsyncMutex::Guard guard = co_await mutex.lock();
      co_await hold();
    }
  }

  net::awaitable<void> impatient() {
    for (int i = 0; i < 60; ++i) {
      auto first = co_await first_of(mutex.lock(), sleep_for(300us));
      if (first.index() == 1) {
        ++timer_wins;
        continue;
      }
      ++lock_wins;
      AsyncMutex::Guard guard = std::move(std::get<0>(first));
      co_await hold();
    }
  }

  AsyncMutex mutex;
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> lock_wins{0};
  std::atomic<int> timer_wins{0};
};

// The lock may be handed to a waiter in the same instant its timer fires:
// whichever wins, the lock must end up free and never held twice.
TEST(AsyncMutexTest, LockRacingATimerNeverLeaksTheLock) {
  net::io_context io;
  Failures failures;
  TimerRace race;
  spawn(io.get_executor(), race.holder(), failures.handler());
  for (int task = 0; task < 3; ++task) spawn(io.get_executor(), race.impatient(), failures.handler());

  ASSERT_TRUE(run_until_idle(io, 4));
  EXPECT_TRUE(failures.messages().empty());
  EXPECT_EQ(race.overlaps.load(), 0);
  EXPECT_EQ(race.lock_wins + race.timer_wins, 3 * 60);
  EXPECT_TRUE(race.mutex.try_lock().has_value());
}

// Takes the lock through `lock` and notes whether the guard owns it.
net::awaitable<void> take_lock(net::awaitable<AsyncMutex::Guard> lock, bool& served) {
  AsyncMutex::Guard guard = co_await std::move(lock);
  served = guard.owns_lock();
}

TEST(AsyncMutexTest, GuardKeepsTheLockUsableAfterTheMutexObjectIsGone) {
  net::io_context io;
  Failures failures;
  auto mutex = std::make_unique<AsyncMutex>();
  std::optional<AsyncMutex::Guard> held = mutex->try_lock();
  ASSERT_TRUE(held.has_value());
  bool served = false;

  spawn(io.get_executor(), take_lock(mutex->lock(), served), failures.handler());
  io.poll();  // the waiter parks
  mutex.reset();
  held.reset();

  ASSERT_TRUE(run_until_idle(io, 2));
  EXPECT_TRUE(failures.messages().empty());
  EXPECT_TRUE(served);
}

// Concurrent callers needing a token while none is cached wait for one
// refresh and share its result, as the session's token slot does.
class TokenCache {
 public:
  net::awaitable<std::string> access_token() {
    AsyncMutex::Guard guard = co_await lock_.lock();
    if (token_) co_return *token_;
    co_await sleep_for(2ms);  // the refresh request, sent with the lock held
    token_ = "token-" + std::to_string(++refreshes_);
    co_return *token_;
  }
  net::awaitable<void> forget() {
    AsyncMutex::Guard guard = co_await lock_.lock();
    token_.reset();
  }
  [[nodiscard]] int refreshes() const { return refreshes_; }

 private:
  AsyncMutex lock_;
  std::optional<std::string> token_;
  int refreshes_ = 0;
};

// Asks `cache` for a token and adds it to `seen`, guarded by `seen_mutex`.
net::awaitable<void> call(TokenCache& cache, std::mutex& seen_mutex, std::vector<std::string>& seen) {
  std::string token = co_await cache.access_token();
  const std::lock_guard lock(seen_mutex);
  seen.push_back(std::move(token));
}

TEST(AsyncMutexTest, ConcurrentCallersShareOneRefresh) {
  net::io_context io;
  Failures failures;
  TokenCache cache;
  std::mutex seen_mutex;
  std::vector<std::string> seen;

  for (int i = 0; i < 10; ++i) spawn(io.get_executor(), call(cache, seen_mutex, seen), failures.handler());
  ASSERT_TRUE(run_until_idle(io, 4));
  io.restart();

  spawn(io.get_executor(), cache.forget(), failures.handler());
  ASSERT_TRUE(run_until_idle(io, 4));
  io.restart();
  for (int i = 0; i < 10; ++i) spawn(io.get_executor(), call(cache, seen_mutex, seen), failures.handler());
  ASSERT_TRUE(run_until_idle(io, 4));

  EXPECT_TRUE(failures.messages().empty());
  EXPECT_EQ(cache.refreshes(), 2);
  ASSERT_EQ(seen.size(), 20U);
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], i < 10 ? "token-1" : "token-2") << i;
}

}  // namespace
}  // namespace zenvaro::async
