/*
 * Checks the scroll and level arithmetic with plain numbers, without a web view. The helper feeds
 * its deltas to a ScrollZoom that the test owns, so an unfinished step carries over from one call
 * to the next until reset.
 */
#include "shell/gtk/zoom.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace zenvaro::shell::gtk {
namespace {

// The steps each delta completes, one entry per scroll event.
std::vector<int> steps_for(ScrollZoom& zoom, const std::vector<double>& deltas) {
  std::vector<int> steps;
  for (const double delta : deltas) steps.push_back(zoom.add(delta));
  return steps;
}

// Steps in opposite directions cancel out in the sum.
int total(const std::vector<int>& steps) {
  int sum = 0;
  for (const int step : steps) sum += step;
  return sum;
}

TEST(ScrollZoom, OneStepTakesANotchOfMovement) {
  ScrollZoom zoom;
  // Ten times 0.1 adds up to slightly less than 1 in binary, so the last entry is 1 only thanks to
  // the tolerance in add.
  const auto steps = steps_for(zoom, std::vector<double>(10, -0.1));
  EXPECT_EQ(steps, (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 1})) << "ten tenths make one notch";
  EXPECT_EQ(total(steps_for(zoom, std::vector<double>(4, 0.25))), -1);
}

TEST(ScrollZoom, AFlickMovesByItsDistanceNotByItsEvents) {
  ScrollZoom zoom;
  EXPECT_EQ(total(steps_for(zoom, std::vector<double>(30, -0.2))), 6);
  EXPECT_EQ(zoom.add(-3.0), 3) << "a long delta completes several steps at once";
}

TEST(ScrollZoom, TurningRoundOrEndingTheGestureDropsTheRest) {
  ScrollZoom zoom;
  // The turn drops -0.6, then 0.6 and 0.5 make 1.1: one step out. Had the -0.6 been kept, the sum
  // of 0.5 would give none.
  EXPECT_EQ(total(steps_for(zoom, {-0.6, 0.6, 0.5})), -1) << "only the movement after turning counts";
  zoom.reset();
  EXPECT_EQ(total(steps_for(zoom, {0.7})), 0);
  zoom.reset();
  // Without the reset, 0.7 twice would reach 1.4 and complete a step.
  EXPECT_EQ(total(steps_for(zoom, {0.7})), 0) << "the first gesture's rest was dropped";
}

TEST(ZoomStep, FollowsTheLevelsAndStopsAtTheEnds) {
  EXPECT_DOUBLE_EQ(zoom_step(1.0, 1), 1.1);
  EXPECT_DOUBLE_EQ(zoom_step(1.0, -1), 0.9);
  EXPECT_DOUBLE_EQ(zoom_step(1.003, 1), 1.1) << "a level within rounding counts as that level";
  EXPECT_DOUBLE_EQ(zoom_step(5.0, 1), 5.0);
  EXPECT_DOUBLE_EQ(zoom_step(0.3, -1), 0.3);
}

}  // namespace
}  // namespace zenvaro::shell::gtk
