/*
 * Pins down the file's exact text, the rules for what is read or refused, and the merge used on
 * displays without positions. The tests work on strings and records in memory. sample_file and
 * sample_record are the same data in two forms, so a change to one needs the same change in the
 * other. One test also breaks sample_file by text replacement and relies on its exact spacing.
 */
#include "shell/gtk/window_state.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace zenvaro::shell::gtk {
namespace {

// The six numbers all differ, so two members swapped in writing or reading would show.
const std::string sample_file = R"({
  "main": {
    "width": 2560,
    "height": 1700,
    "x": -12,
    "y": 40,
    "prev_x": 100,
    "prev_y": 80,
    "maximized": true,
    "visible": true,
    "decorated": true,
    "fullscreen": false
  }
}
)";

// The values follow the declaration order of the struct's members; a member inserted there shifts
// the ones after it here.
const WindowStateRecord sample_record{2560, 1700, -12, 40, 100, 80, true, true, true, false};

TEST(WindowStateFile, WritesMembersInOrderWithTwoSpaceIndent) {
  EXPECT_EQ(window_states_json({{"main", sample_record}}), sample_file);
}

TEST(WindowStateFile, ADisplayWithoutPositionsKeepsTheStoredOne) {
  // Measured on Wayland: a new size and state, and a position that means nothing.
  const WindowStateRecord measured{1600, 900, 0, 0, 0, 0, false, true, true, false};
  // Size and flags come from the measured record, the four position members from the stored one.
  EXPECT_EQ(keep_stored_position(measured, sample_record),
            (WindowStateRecord{1600, 900, -12, 40, 100, 80, false, true, true, false}));
  const WindowStateRecord first = keep_stored_position(measured, std::nullopt);
  constexpr std::int32_t nowhere = std::numeric_limits<std::int32_t>::min();
  EXPECT_EQ(first, (WindowStateRecord{1600, 900, nowhere, nowhere, nowhere, nowhere, false, true, true, false}));
  EXPECT_EQ(parse_window_states(window_states_json({{"main", first}})), (WindowStates{{"main", first}}));
  // The maximized flag does not change which positions are kept.
  const WindowStateRecord maximized{1600, 900, 0, 0, 0, 0, true, true, true, false};
  EXPECT_EQ(keep_stored_position(maximized, sample_record),
            (WindowStateRecord{1600, 900, -12, 40, 100, 80, true, true, true, false}));
}

TEST(WindowStateFile, ReadsWhatItWrites) {
  // The flags of the second record are the opposite of the sample's, so a flag lost on the way
  // would show in one of the two.
  const WindowStates states{{"main", sample_record}, {"other", {800, 600, 0, 0, 0, 0, false, false, false, true}}};
  EXPECT_EQ(parse_window_states(window_states_json(states)), states);
  EXPECT_EQ(parse_window_states(sample_file), (WindowStates{{"main", sample_record}}));
}

TEST(WindowStateFile, MemberOrderAndExtraMembersDoNotMatterWhenReading) {
  // The members stand in reverse order with an unknown one added, and the numbers differ so that
  // each can be traced to its name.
  const auto states = parse_window_states(
      R"({"main":{"fullscreen":true,"decorated":false,"visible":false,"maximized":false,)"
      R"("prev_y":2,"prev_x":1,"y":-4,"x":-3,"height":600,"width":900,"note":"x"}})");
  ASSERT_EQ(states.count("main"), 1u);
  EXPECT_EQ(states.at("main"), (WindowStateRecord{900, 600, -3, -4, 1, 2, false, false, false, true}));
}

TEST(WindowStateFile, BrokenTextGivesNothing) {
  // The rows cover text that is not JSON, JSON that is not an object, objects whose "main" is no
  // complete record, and a file cut off halfway.
  const std::vector<std::string> texts = {
      "", "{", "null", "[]", "\"main\"", "{\"main\": 1}", "{\"main\": {}}", "\xff\xfe{}",
      sample_file.substr(0, sample_file.size() / 2),
  };
  for (const std::string& text : texts) {
    EXPECT_TRUE(parse_window_states(text).empty()) << text;
  }
}

TEST(WindowStateFile, RecordWithAWrongMemberIsLeftOut) {
  // Each row breaks one member of an otherwise valid record.
  const std::vector<std::pair<std::string, std::string>> faults = {
      {"\"width\": 2560", "\"width\": -1"},
      {"\"width\": 2560", "\"width\": 4294967296"},
      {"\"height\": 1700", "\"height\": 1700.5"},
      {"\"height\": 1700", "\"height\": \"1700\""},
      {"\"x\": -12", "\"x\": -2147483649"},
      {"\"y\": 40", "\"y\": 2147483648"},
      {"\"prev_x\": 100", "\"prev_x\": null"},
      {"\"maximized\": true", "\"maximized\": 1"},
      {"\"fullscreen\": false", "\"fullscreen\": \"false\""},
      {"    \"prev_y\": 80,\n", ""},
  };
  for (const auto& [good, bad] : faults) {
    // Each row starts from a fresh copy, so faults do not add up. A search text that no longer
    // occurs in the sample makes replace throw, so an outdated row fails instead of passing
    // unnoticed. The opening quote in "x" keeps the search from matching prev_x.
    std::string text = sample_file;
    text.replace(text.find(good), good.size(), bad);
    EXPECT_TRUE(parse_window_states(text).empty()) << text;
  }
  // The incomplete "main" is dropped while its valid neighbour stays.
  EXPECT_EQ(parse_window_states(R"({"main": {"width": 1}, "spare": {"width": 1280, "height": 820, "x": 0,
      "y": 0, "prev_x": 0, "prev_y": 0, "maximized": false, "visible": true, "decorated": true,
      "fullscreen": false}})"),
            (WindowStates{{"spare", {1280, 820, 0, 0, 0, 0, false, true, true, false}}}));
}

TEST(WindowStateFile, BoundaryValuesRoundTrip) {
  // These are the outermost values the reader takes. The lowest is written as a subtraction
  // because 2147483648, to which the minus would apply, does not fit an int.
  const WindowStateRecord extremes{4294967295u, 0, -2147483647 - 1, 2147483647, -1, 0, false, true, false, true};
  EXPECT_EQ(parse_window_states(window_states_json({{"main", extremes}})), (WindowStates{{"main", extremes}}));
}

}  // namespace
}  // namespace zenvaro::shell::gtk
