/*
 * Drives the budget with made-up time points, so no test waits on the real clock.
 */
#include "policy/restart_budget.hpp"

#include <gtest/gtest.h>

namespace zenvaro::policy {
namespace {

using std::chrono::seconds;

TEST(RestartBudget, TwoWithinAMinuteThenNone) {
  RestartBudget budget;
  const auto start = RestartBudget::Clock::time_point{} + seconds(1000);
  EXPECT_TRUE(budget.take(start));
  EXPECT_TRUE(budget.take(start + seconds(10)));
  EXPECT_FALSE(budget.take(start + seconds(20)));
  EXPECT_FALSE(budget.take(start + seconds(59))) << "the first restart still counts";
  // A refused restart takes nothing: the first lapses a minute after it.
  EXPECT_TRUE(budget.take(start + seconds(60)));
  EXPECT_FALSE(budget.take(start + seconds(61)));
  // An age of exactly 60 seconds already counts as lapsed, so the restart at 10 drops out.
  EXPECT_TRUE(budget.take(start + seconds(70)));
}

// At 31-second steps the last but one restart is 62 seconds old and has lapsed, leaving one
// counted.
TEST(RestartBudget, SpacedRestartsAreAlwaysAllowed) {
  RestartBudget budget;
  auto now = RestartBudget::Clock::time_point{};
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(budget.take(now)) << i;
    now += seconds(31);
  }
}

}  // namespace
}  // namespace zenvaro::policy
