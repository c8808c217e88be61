/*
 * Exercises the queue from coroutines and from plain calls on the test thread. Each test spawns
 * small coroutines on a local context; these write what a push or pop returned into locals of the
 * test through references, and the assertions read them once the context has run. Where a test
 * needs a waiter parked first, it calls poll() before making room, pushing or closing. A parked
 * waiter counts as work, so the context runs dry only when nobody is left waiting.
 */
#include "support/async/bounded_queue.hpp"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "support/async/first_of.hpp"
#include "support/async/runtime.hpp"
#include "support/async/test_support.hpp"

namespace zenvaro::async {
namespace {

using namespace std::chrono_literals;
using testing::Failures;
using testing::run_until_idle;

// Pushes `value` and notes whether the queue took it.
net::awaitable<void> push_and_note(BoundedQueue<int>& queue, int value, std::vector<bool>& pushed) {
  // Appends only after the push finishes, so an empty vector means the producer is still waiting.
  pushed.push_back(co_await queue.push(value));
}

net::awaitable<void> push_into(BoundedQueue<int>& queue, int value, std::optional<bool>& pushed) {
  pushed = co_await queue.push(value);
}

// The outer optional stays empty while the pop waits; an engaged outer with an empty inner is the
// answer of a closed, empty queue.
net::awaitable<void> pop_into(BoundedQueue<int>& queue, std::optional<std::optional<int>>& got) {
  got = co_await queue.pop();
}

net::awaitable<void> pop_pointee(BoundedQueue<std::unique_ptr<int>>& queue, std::optional<int>& got) {
  std::optional<std::unique_ptr<int>> item = co_await queue.pop();
  if (item && *item) got = **item;
}

// Pushes `value` to a closed queue, then pops twice.
net::awaitable<void> push_then_drain(BoundedQueue<int>& queue, int value, std::optional<bool>& late_push,
                                     std::vector<std::optional<int>>& drained) {
  late_push = co_await queue.push(value);
  drained.push_back(co_await queue.pop());
  drained.push_back(co_await queue.pop());
}

// Pops from `empty` and pushes to `full`, each against a short timer.
net::awaitable<void> race_short_timers(BoundedQueue<int>& empty, BoundedQueue<int>& full,
                                       std::vector<std::size_t>& winners) {
  // Nobody pushes to this queue, so only the timer can finish: index 0 would be the pop, index 1
  // is the timer.
  auto popped = co_await first_of(empty.pop(), sleep_for(1ms));
  winners.push_back(popped.index());
  auto pushed = co_await first_of(full.push(2), sleep_for(1ms));
  winners.push_back(pushed.index());
}

// Pushes (id, 0) up to (id, count - 1), expecting each to be taken.
net::awaitable<void> produce(BoundedQueue<std::pair<int, int>>& queue, int id, int count) {
  for (int i = 0; i < count; ++i) {
    std::pair<int, int> item(id, i);
    const bool taken = co_await queue.push(std::move(item));
    // EXPECT, because ASSERT macros contain a plain return, which a coroutine does not allow.
    EXPECT_TRUE(taken);
  }
}

// Pops up to `count` items and files each under its producer's id.
net::awaitable<void> consume(BoundedQueue<std::pair<int, int>>& queue, int count,
                             std::vector<std::vector<int>>& received) {
  // The count ends the loop, since the queue is not closed here: one pop too many would park and
  // keep the context from running dry.
  for (int n = 0; n < count; ++n) {
    std::optional<std::pair<int, int>> item = co_await queue.pop();
    if (!item) co_return;
    // The id is used as an index, so the caller must size the outer vector beforehand.
    received[static_cast<std::size_t>(item->first)].push_back(item->second);
  }
}

TEST(BoundedQueueTest, FullQueueMakesProducersWaitAndKeepsOrder) {
  net::io_context io;
  Failures failures;
  BoundedQueue<int> queue(2);
  ASSERT_TRUE(queue.try_push(1));
  ASSERT_TRUE(queue.try_push(2));
  EXPECT_FALSE(queue.try_push(99));
  std::vector<bool> pushed;

  spawn(io.get_executor(), push_and_note(queue, 3, pushed), failures.handler());
  io.poll();
  EXPECT_TRUE(pushed.empty()) << "the producer must wait for room";

  EXPECT_EQ(queue.try_pop(), 1);  // makes room: the waiting value moves in behind 2
  ASSERT_TRUE(run_until_idle(io, 2));
  EXPECT_TRUE(failures.messages().empty());
  EXPECT_EQ(pushed, std::vector<bool>{true});
  EXPECT_EQ(queue.try_pop(), 2);
  EXPECT_EQ(queue.try_pop(), 3);
  EXPECT_EQ(queue.try_pop(), std::nullopt);
}

TEST(BoundedQueueTest, ConsumerWakesForAnItemFromAPlainThread) {
  net::io_context io;
  Failures failures;
  BoundedQueue<std::unique_ptr<int>> queue(4);
  std::optional<int> got;

  spawn(io.get_executor(), pop_pointee(queue, got), failures.handler());
  io.poll();
  // The completion is posted to the context, not run on this thread, so `got` is written only
  // during the run below.
  std::thread([&] { EXPECT_TRUE(queue.try_push(std::make_unique<int>(7))); }).join();

  ASSERT_TRUE(run_until_idle(io, 2));
  EXPECT_TRUE(failures.messages().empty());
  EXPECT_EQ(got, 7);
  EXPECT_EQ(queue.size(), 0U) << "the item went straight to the waiting consumer";
}

TEST(BoundedQueueTest, CloseWakesWaitersAndRefusesProducersButLetsItemsDrain) {
  net::io_context io;
  Failures failures;
  BoundedQueue<int> empty(1);
  BoundedQueue<int> full(1);
  ASSERT_TRUE(full.try_push(10));
  std::optional<std::optional<int>> consumer_got;
  std::optional<bool> producer_pushed;

  spawn(io.get_executor(), pop_into(empty, consumer_got), failures.handler());
  spawn(io.get_executor(), push_into(full, 11, producer_pushed), failures.handler());
  io.poll();
  // Both must still be waiting, or closing would have nobody to wake. This tests the outer
  // optionals, so even a refused push would count as finished.
  ASSERT_FALSE(consumer_got || producer_pushed);

  empty.close();
  full.close();
  ASSERT_TRUE(run_until_idle(io, 2));
  // A context that ran out of work is stopped; without a restart the next run would return without
  // running the new coroutine.
  io.restart();
  ASSERT_TRUE(consumer_got.has_value());
  EXPECT_EQ(*consumer_got, std::nullopt);
  EXPECT_EQ(producer_pushed, false);
  EXPECT_TRUE(full.closed());
  EXPECT_FALSE(full.try_push(12));

  std::optional<bool> late_push;
  std::vector<std::optional<int>> drained;
  spawn(io.get_executor(), push_then_drain(full, 13, late_push, drained), failures.handler());
  ASSERT_TRUE(run_until_idle(io, 2));
  EXPECT_TRUE(failures.messages().empty());
  EXPECT_EQ(late_push, false);
  // Only 10 was queued before the close; 11, 12 and 13 were refused and must not show up.
  EXPECT_EQ(drained, (std::vector<std::optional<int>>{10, std::nullopt}));
}

// A cancelled consumer must not swallow the next item, and a cancelled
// producer's value must never arrive.
TEST(BoundedQueueTest, CancelledWaitersLeaveTheQueueAsItWas) {
  net::io_context io;
  Failures failures;
  BoundedQueue<int> empty(1);
  BoundedQueue<int> full(1);
  ASSERT_TRUE(full.try_push(1));
  std::vector<std::size_t> winners;

  spawn(io.get_executor(), race_short_timers(empty, full, winners), failures.handler());
  ASSERT_TRUE(run_until_idle(io, 2));

  EXPECT_TRUE(failures.messages().empty());
  EXPECT_EQ(winners, (std::vector<std::size_t>{1, 1}));
  // Were the cancelled pop still parked, it would be handed the 5 and try_pop would find nothing.
  EXPECT_TRUE(empty.try_push(5));
  EXPECT_EQ(empty.try_pop(), 5);
  EXPECT_EQ(full.try_pop(), 1);
  // Were the push still parked, taking 1 would have moved its 2 into the free place.
  EXPECT_EQ(full.try_pop(), std::nullopt);
}

TEST(BoundedQueueTest, ManyProducersOnSeveralThreadsDeliverEverythingInTheirOwnOrder) {
  net::io_context io;
  Failures failures;
  constexpr int producers = 4;
  constexpr int per_producer = 50;
  // Three places for 200 items from four producers, so pushes may have to park.
  BoundedQueue<std::pair<int, int>> queue(3);
  std::vector<std::vector<int>> received(producers);

  spawn(io.get_executor(), consume(queue, producers * per_producer, received), failures.handler());
  for (int id = 0; id < producers; ++id) spawn(io.get_executor(), produce(queue, id, per_producer), failures.handler());

  ASSERT_TRUE(run_until_idle(io, 4));
  EXPECT_TRUE(failures.messages().empty());
  std::vector<int> expected(per_producer);
  for (int i = 0; i < per_producer; ++i) expected[static_cast<std::size_t>(i)] = i;
  // Items of different producers may interleave freely, so order is checked per id: each list must
  // read 0 to 49.
  for (const std::vector<int>& one : received) EXPECT_EQ(one, expected);
}

}  // namespace
}  // namespace zenvaro::async
