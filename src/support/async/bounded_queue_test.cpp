#include "support/async/bounded_queue.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <thread>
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

TEST(BoundedQueueTest, FullQueueMakesProducersWaitAndKeepsOrder) {
  net::io_context io;
  Failures failures;
  BoundedQueue<int> queue(2);
  ASSERT_TRUE(queue.try_push(1));
  ASSERT_TRUE(queue.try_push(2));
  EXPECT_FALSE(queue.try_push(99));
  std::vector<bool> pushed;

  auto producer = [&](int value) -> net::awaitable<void> { pushed.push_back(co_await queue.push(value)); };
  spawn(io.get_executor(), producer(3), failures.handler());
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

  auto consumer = [&]() -> net::awaitable<void> {
    std::optional<std::unique_ptr<int>> item = co_await queue.pop();
    if (item && *item) got = **item;
  };
  spawn(io.get_executor(), consumer(), failures.handler());
  io.poll();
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

  auto consumer = [&]() -> net::awaitable<void> { consumer_got = co_await empty.pop(); };
  auto producer = [&]() -> net::awaitable<void> { producer_pushed = co_await full.push(11); };
  spawn(io.get_executor(), consumer(), failures.handler());
  spawn(io.get_executor(), producer(), failures.handler());
  io.poll();
  ASSERT_FALSE(consumer_got || producer_pushed);

  empty.close();
  full.close();
  ASSERT_TRUE(run_until_idle(io, 2));
  io.restart();
  ASSERT_TRUE(consumer_got.has_value());
  EXPECT_EQ(*consumer_got, std::nullopt);
  EXPECT_EQ(producer_pushed, false);
  EXPECT_TRUE(full.closed());
  EXPECT_FALSE(full.try_push(12));

  std::optional<bool> late_push;
  std::vector<std::optional<int>> drained;
  auto after_close = [&]() -> net::awaitable<void> {
    late_push = co_await full.push(13);
    drained.push_back(co_await full.pop());
    drained.push_back(co_await full.pop());
  };
  spawn(io.get_executor(), after_close(), failures.handler());
  ASSERT_TRUE(run_until_idle(io, 2));
  EXPECT_TRUE(failures.messages().empty());
  EXPECT_EQ(late_push, false);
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

  auto racers = [&]() -> net::awaitable<void> {
    winners.push_back((co_await first_of(empty.pop(), sleep_for(1ms))).index());
    winners.push_back((co_await first_of(full.push(2), sleep_for(1ms))).index());
  };
  spawn(io.get_executor(), racers(), failures.handler());
  ASSERT_TRUE(run_until_idle(io, 2));

  EXPECT_TRUE(failures.messages().empty());
  EXPECT_EQ(winners, (std::vector<std::size_t>{1, 1}));
  EXPECT_TRUE(empty.try_push(5));
  EXPECT_EQ(empty.try_pop(), 5);
  EXPECT_EQ(full.try_pop(), 1);
  EXPECT_EQ(full.try_pop(), std::nullopt);
}

TEST(BoundedQueueTest, ManyProducersOnSeveralThreadsDeliverEverythingInTheirOwnOrder) {
  net::io_context io;
  Failures failures;
  constexpr int producers = 4;
  constexpr int per_producer = 50;
  BoundedQueue<std::pair<int, int>> queue(3);
  std::vector<std::vector<int>> received(producers);

  auto producer = [&](int id) -> net::awaitable<void> {
    for (int i = 0; i < per_producer; ++i) EXPECT_TRUE(co_await queue.push({id, i}));
  };
  auto consumer = [&]() -> net::awaitable<void> {
    for (int n = 0; n < producers * per_producer; ++n) {
      std::optional<std::pair<int, int>> item = co_await queue.pop();
      if (!item) co_return;
      received[static_cast<std::size_t>(item->first)].push_back(item->second);
    }
  };
  spawn(io.get_executor(), consumer(), failures.handler());
  for (int id = 0; id < producers; ++id) spawn(io.get_executor(), producer(id), failures.handler());

  ASSERT_TRUE(run_until_idle(io, 4));
  EXPECT_TRUE(failures.messages().empty());
  std::vector<int> expected(per_producer);
  for (int i = 0; i < per_producer; ++i) expected[static_cast<std::size_t>(i)] = i;
  for (const std::vector<int>& one : received) EXPECT_EQ(one, expected);
}

}  // namespace
}  // namespace zenvaro::async
