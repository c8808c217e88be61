#include "support/async/first_of.hpp"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "support/async/bounded_queue.hpp"
#include "support/async/one_shot.hpp"
#include "support/async/runtime.hpp"
#include "support/async/test_support.hpp"

namespace zenvaro::async {
namespace {

using namespace std::chrono_literals;
using testing::Failures;
using testing::run_until_idle;

// The shape of the sign-in wait: a cancel signal, an outcome queue, a timer.
struct Contenders {
  OneShot<> cancel;
  BoundedQueue<std::string> outcomes{4};
};

struct WinnerCase {
  const char* name;
  std::function<void(Contenders&)> before_waiting;  // on the test thread
  std::function<void(Contenders&)> while_waiting;   // on a plain thread
  std::chrono::milliseconds timer;
  std::size_t winner;
  std::optional<std::string> outcome;
};

// Waits for the first of the cancel signal, an outcome and a timer, and
// keeps which one won and the outcome it brought.
net::awaitable<void> wait_for_first(Contenders& contenders, std::chrono::milliseconds timer,
                                    std::optional<std::size_t>& winner, std::optional<std::string>& outcome) {
  auto first = co_await first_of(contenders.cancel.wait(), contenders.outcomes.pop(), sleep_for(timer));
  winner = first.index();
  if (first.index() == 1) outcome = std::get<1>(first);
}

net::awaitable<int> fail_to_accept() {
  co_await sleep_for(1ms);
  throw std::runtime_error("accept failed");
}

net::awaitable<void> race_a_failure() { co_await first_of(fail_to_accept(), sleep_for(60s)); }

net::awaitable<void> wait_for_never(OneShot<int>& never) { co_await first_of(never.wait(), sleep_for(60s)); }

net::awaitable<void> race_a_nested_wait(OneShot<int>& never, std::optional<std::size_t>& winner) {
  auto first = co_await first_of(wait_for_never(never), sleep_for(2ms));
  winner = first.index();
}

// Losing timers are long: the context only runs dry in time if they were
// cancelled.
const WinnerCase winner_cases[] = {
    {"signal fires while waiting", nullptr, [](Contenders& c) { c.cancel.fire(); }, 60s, 0, std::nullopt},
    {"signal fired before waiting", [](Contenders& c) { c.cancel.fire(); }, nullptr, 60s, 0, std::nullopt},
    {"item arrives while waiting", nullptr, [](Contenders& c) { EXPECT_TRUE(c.outcomes.try_push("code")); }, 60s, 1,
     "code"},
    {"item queued before waiting", [](Contenders& c) { EXPECT_TRUE(c.outcomes.try_push("early")); }, nullptr, 60s, 1,
     "early"},
    {"nothing comes: the timer wins", nullptr, nullptr, 2ms, 2, std::nullopt},
};

TEST(FirstOfTest, ReportsWhicheverContenderFinishesFirstAndEndsTheOthers) {
  for (const WinnerCase& c : winner_cases) {
    SCOPED_TRACE(c.name);
    net::io_context io;
    Failures failures;
    Contenders contenders;
    if (c.before_waiting) c.before_waiting(contenders);
    std::optional<std::size_t> winner;
    std::optional<std::string> outcome;

    spawn(io.get_executor(), wait_for_first(contenders, c.timer, winner, outcome), failures.handler());
    io.poll();
    if (c.while_waiting) std::thread([&] { c.while_waiting(contenders); }).join();

    ASSERT_TRUE(run_until_idle(io, 2, 5s));
    EXPECT_TRUE(failures.messages().empty());
    EXPECT_EQ(winner, c.winner);
    EXPECT_EQ(outcome, c.outcome);
    // The losing pop left the queue: a new item stays there for the taking.
    EXPECT_TRUE(contenders.outcomes.try_push("later"));
    EXPECT_EQ(contenders.outcomes.try_pop(), "later");
  }
}

TEST(FirstOfTest, RethrowsTheWinnersException) {
  net::io_context io;
  Failures failures;
  spawn(io.get_executor(), race_a_failure(), failures.handler());

  ASSERT_TRUE(run_until_idle(io, 2, 5s));
  EXPECT_EQ(failures.messages(), std::vector<std::string>{"accept failed"});
}

// Cancelling a first_of cancels its own contenders in turn.
TEST(FirstOfTest, NestedWaitIsCancelledWhenItLoses) {
  net::io_context io;
  Failures failures;
  OneShot<int> never;
  std::optional<std::size_t> winner;

  spawn(io.get_executor(), race_a_nested_wait(never, winner), failures.handler());

  ASSERT_TRUE(run_until_idle(io, 2, 5s));
  EXPECT_TRUE(failures.messages().empty());
  EXPECT_EQ(winner, 1U);
}

}  // namespace
}  // namespace zenvaro::async
