#include "support/async/async_mutex.hpp"

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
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

TEST(AsyncMutexTest, HoldersExcludeEachOtherAcrossAwaitsOnSeveralThreads) {
  net::io_context io;
  Failures failures;
  AsyncMutex mutex;
  std::atomic<int> inside{0};
  std::atomic<int> most_inside{0};
  int counter = 0;  // deliberately unsynchronised: only the lock protects it

  auto worker = [&](int rounds) -> net::awaitable<void> {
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
  };
  for (int task = 0; task < 12; ++task) spawn(io.get_executor(), worker(8), failures.handler());

  ASSERT_TRUE(run_until_idle(io, 4));
  EXPECT_TRUE(failures.messages().empty());
  EXPECT_EQ(counter, 12 * 8);
  EXPECT_EQ(most_inside.load(), 1);
  EXPECT_TRUE(mutex.try_lock().has_value());
}

// Waiters all start on one strand in a known order, so each is parked before
// the next one starts; the holder then releases from another strand.
TEST(AsyncMutexTest, ServesWaitersInArrivalOrderAndSkipsCancelledOnes) {
  net::io_context io;
  Failures failures;
  AsyncMutex mutex;
  std::optional<AsyncMutex::Guard> held = mutex.try_lock();
  ASSERT_TRUE(held.has_value());
  OneShot<> cancel_third;
  OneShot<> third_done;
  std::vector<int> order;  // written by one strand only
  bool third_gave_up = false;

  auto waiter = [&](int index) -> net::awaitable<void> {
    if (index == 3) {
      auto first = co_await first_of(mutex.lock(), cancel_third.wait());
      third_gave_up = first.index() == 1;
      third_done.fire();
      co_return;
    }
    AsyncMutex::Guard guard = co_await mutex.lock();
    order.push_back(index);
    co_await sleep_for(500us);
  };
  auto launcher = [&]() -> net::awaitable<void> {
    const auto strand = co_await net::this_coro::executor;
    for (int index = 0; index < 8; ++index) net::co_spawn(strand, waiter(index), failures.handler());
    // The strand runs in order: once this resumes, every waiter is parked.
    co_await net::post(strand, net::use_awaitable);
    EXPECT_FALSE(mutex.try_lock().has_value()) << "a newcomer must not overtake the queue";
    cancel_third.fire();
    // Leaving the queue must not wait for the lock to come round.
    co_await third_done.wait();
    held.reset();
  };
  spawn(io.get_executor(), launcher(), failures.handler());

  ASSERT_TRUE(run_until_idle(io, 4));
  EXPECT_TRUE(failures.messages().empty());
  EXPECT_TRUE(third_gave_up);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 4, 5, 6, 7}));
  EXPECT_TRUE(mutex.try_lock().has_value());
}

// The lock may be handed to a waiter in the same instant its timer fires:
// whichever wins, the lock must end up free and never held twice.
TEST(AsyncMutexTest, LockRacingATimerNeverLeaksTheLock) {
  net::io_context io;
  Failures failures;
  AsyncMutex mutex;
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> lock_wins{0};
  std::atomic<int> timer_wins{0};

  auto hold = [&]() -> net::awaitable<void> {
    if (++inside > 1) ++overlaps;
    co_await sleep_for(300us);
    --inside;
  };
  auto holder = [&]() -> net::awaitable<void> {
    for (int i = 0; i < 60; ++i) {
      AsyncMutex::Guard guard = co_await mutex.lock();
      co_await hold();
    }
  };
  auto impatient = [&]() -> net::awaitable<void> {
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
  };
  spawn(io.get_executor(), holder(), failures.handler());
  for (int task = 0; task < 3; ++task) spawn(io.get_executor(), impatient(), failures.handler());

  ASSERT_TRUE(run_until_idle(io, 4));
  EXPECT_TRUE(failures.messages().empty());
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(lock_wins + timer_wins, 3 * 60);
  EXPECT_TRUE(mutex.try_lock().has_value());
}

TEST(AsyncMutexTest, GuardKeepsTheLockUsableAfterTheMutexObjectIsGone) {
  net::io_context io;
  Failures failures;
  auto mutex = std::make_unique<AsyncMutex>();
  std::optional<AsyncMutex::Guard> held = mutex->try_lock();
  ASSERT_TRUE(held.has_value());
  bool served = false;

  auto waiter = [&](net::awaitable<AsyncMutex::Guard> lock) -> net::awaitable<void> {
    AsyncMutex::Guard guard = co_await std::move(lock);
    served = guard.owns_lock();
  };
  spawn(io.get_executor(), waiter(mutex->lock()), failures.handler());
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

TEST(AsyncMutexTest, ConcurrentCallersShareOneRefresh) {
  net::io_context io;
  Failures failures;
  TokenCache cache;
  std::mutex seen_mutex;
  std::vector<std::string> seen;

  auto caller = [&]() -> net::awaitable<void> {
    std::string token = co_await cache.access_token();
    const std::lock_guard lock(seen_mutex);
    seen.push_back(std::move(token));
  };
  for (int i = 0; i < 10; ++i) spawn(io.get_executor(), caller(), failures.handler());
  ASSERT_TRUE(run_until_idle(io, 4));
  io.restart();

  spawn(io.get_executor(), cache.forget(), failures.handler());
  ASSERT_TRUE(run_until_idle(io, 4));
  io.restart();
  for (int i = 0; i < 10; ++i) spawn(io.get_executor(), caller(), failures.handler());
  ASSERT_TRUE(run_until_idle(io, 4));

  EXPECT_TRUE(failures.messages().empty());
  EXPECT_EQ(cache.refreshes(), 2);
  ASSERT_EQ(seen.size(), 20U);
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], i < 10 ? "token-1" : "token-2") << i;
}

}  // namespace
}  // namespace zenvaro::async
