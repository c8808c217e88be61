/*
 * Checks the seen map in memory and on disk: which alerts count as newly fired, what is remembered
 * of a list, the exact JSON text, and what a load accepts. The list tests feed what seen_map_of
 * remembers back into newly_fired, as a following poll would. The file tests work in a temporary
 * folder of their own and compare both the file's bytes and the folder's listing, so a leftover
 * temporary file fails them.
 */
#include "alerts/seen_map.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "support/testing/temp_folder.hpp"

namespace zenvaro::alerts {
namespace {

using zenvaro::testing::read_file;
using zenvaro::testing::TempFolder;
using zenvaro::testing::write_file;

// Only the id and the stamp matter to these tests, so the two optional fields between them stay
// empty.
Alert alert(std::string id, std::optional<std::string> stamp) {
  return Alert{std::move(id), std::nullopt, std::nullopt, std::move(stamp)};
}

// Directory iteration has no defined order, so the names are sorted before they are compared.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SeenMap, NewlyFiredComparesStampsByteForByte) {
  const SeenMap seen = {{"a1", "2026-01-01T00:00:00Z"}};
  struct Case {
    const char* what;
    Alert alert;
    bool expected;
  };
  // Stamps are text, not times: "00Z" and "00.000Z" name the same instant, yet the alert counts as
  // fired. Without a stamp an alert is never new, whether its id is known or not.
  const std::vector<Case> cases = {
      {"unchanged", alert("a1", "2026-01-01T00:00:00Z"), false},
      {"changed", alert("a1", "2026-01-01T00:00:01Z"), true},
      {"same time, other text", alert("a1", "2026-01-01T00:00:00.000Z"), true},
      {"longer", alert("a1", "2026-01-01T00:00:00Z "), true},
      {"unknown id", alert("a2", "2026-01-01T00:00:00Z"), true},
      {"no stamp", alert("a1", std::nullopt), false},
      {"no stamp, unknown id", alert("a2", std::nullopt), false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_newly_fired(seen, c.alert), c.expected) << c.what;
  EXPECT_TRUE(is_newly_fired(SeenMap{}, alert("a1", "x"))) << "an empty map counts every stamp as new";
  EXPECT_FALSE(is_newly_fired(SeenMap{}, alert("a1", std::nullopt)));
}

TEST(SeenMap, PicksInListOrderAndNothingWithoutABaseline) {
  const std::vector<Alert> alerts = {alert("c", "3"), alert("a", "1"), alert("n", std::nullopt), alert("b", "2"),
                                     alert("a", "1")};
  // No baseline differs from an empty one: nullopt picks nothing, while the empty map in the next
  // check picks every stamped alert.
  EXPECT_TRUE(newly_fired(std::nullopt, alerts).empty());
  // Position 1 is missing because "a" comes again at 4 and the last entry stands for the id;
  // position 2 has no stamp.
  EXPECT_EQ(newly_fired(SeenMap{}, alerts), (std::vector<std::size_t>{0, 3, 4}));
  // "a" still has stamp "1" and drops out, "b" went from "1" to "2", and "c" is not in the map,
  // which leaves 0 and 3.
  EXPECT_EQ(newly_fired(SeenMap{{"a", "1"}, {"b", "1"}}, alerts), (std::vector<std::size_t>{0, 3}));
}

// The service's list may hold one id twice with two stamps: the last entry
// decides, and what is remembered matches it, so the next poll is quiet.
TEST(SeenMap, AnIdListedTwiceIsItsLastEntry) {
  struct Case {
    const char* what;
    std::vector<Alert> alerts;
    SeenMap seen;
    std::vector<std::size_t> fired;
    SeenMap remembered;
  };
  // In "last has no stamp" the earlier stamp "1" is not used instead: nothing fires and nothing is
  // remembered. The baseline's "b" is gone from that result too, since the remembered map is built
  // from the list alone.
  const std::vector<Case> cases = {
      {"empty baseline", {alert("a", "1"), alert("a", "2")}, {}, {1}, {{"a", "2"}}},
      {"the last stamp seen", {alert("a", "1"), alert("a", "2")}, {{"a", "2"}}, {}, {{"a", "2"}}},
      {"only the first stamp seen", {alert("a", "1"), alert("a", "2")}, {{"a", "1"}}, {1}, {{"a", "2"}}},
      {"older stamp last", {alert("a", "2"), alert("a", "1")}, {{"a", "1"}}, {}, {{"a", "1"}}},
      {"last has no stamp", {alert("a", "1"), alert("a", std::nullopt)}, {{"b", "1"}}, {}, {}},
      {"first has no stamp", {alert("a", std::nullopt), alert("a", "1")}, {{"b", "1"}}, {1}, {{"a", "1"}}},
      {"apart in the list", {alert("a", "1"), alert("b", "5"), alert("a", "2")}, {{"b", "5"}}, {2},
       {{"a", "2"}, {"b", "5"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(newly_fired(c.seen, c.alerts), c.fired) << c.what;
    const SeenMap remembered = seen_map_of(c.alerts);
    EXPECT_EQ(remembered, c.remembered) << c.what;
    // Holds only if both functions choose the same entry for a repeated id. If one took the first
    // and the other the last, the alert would be announced again at every poll.
    EXPECT_TRUE(newly_fired(remembered, c.alerts).empty())
        << c.what << ": the next poll announces nothing";
  }
}

TEST(SeenMap, KeepsOnlyStampedAlertsAndTheLaterOfTwoIds) {
  const std::vector<Alert> alerts = {alert("a", "1"), alert("n", std::nullopt), alert("b", "2"), alert("a", "9")};
  // "a" is listed with "1" and then "9"; the later one replaces the earlier, and "n" leaves no key
  // at all.
  EXPECT_EQ(seen_map_of(alerts), (SeenMap{{"a", "9"}, {"b", "2"}}));
  EXPECT_TRUE(seen_map_of({}).empty());
}

TEST(SeenMap, SerializesCompactlyWithTheFixedEscapes) {
  EXPECT_EQ(serialize_seen_map({}), "{}");
  EXPECT_EQ(serialize_seen_map({{"a1", "2026-01-01T00:00:00Z"}, {"b2", ""}}),
            R"({"a1":"2026-01-01T00:00:00Z","b2":""})");
  EXPECT_EQ(serialize_seen_map({{"q\"b\\/", std::string("\b\f\n\r\t\x01\x1f\x7f", 8)}}),
            R"({"q\"b\\/":"\b\f\n\r\t\u0001\u001f)" "\x7f" R"("})");
  // Covers UTF-8 sequences of two, three and four bytes.
  EXPECT_EQ(serialize_seen_map({{"\xc3\xa9t\xc3\xa9", "\xe2\x82\xac\xf0\x9f\x83\x8f"}}),
            "{\"\xc3\xa9t\xc3\xa9\":\"\xe2\x82\xac\xf0\x9f\x83\x8f\"}")
      << "non-ASCII is written as it is";
}

TEST(SeenMap, LoadsWhatItSaves) {
  const TempFolder folder;
  const auto file = folder.path() / "nested" / "app" / seen_file_name;
  // Keys and values both hold characters that need escaping, so the round trip tests the reader's
  // unescaping as well.
  const SeenMap seen = {{"a\"1", "x\ny"}, {"\xc3\xa9", "\x01"}, {"b", "2026-01-01T00:00:00Z"}};
  ASSERT_TRUE(save_seen_map(file, seen)) << "missing folders are created";
  EXPECT_EQ(read_file(file), serialize_seen_map(seen));
  EXPECT_EQ(load_seen_map(file), seen);
  EXPECT_EQ(names_in(file.parent_path()), std::vector<std::string>{seen_file_name}) << "no temporary is left";

  // The second save goes over an existing, longer file; none of the old text may remain after the
  // "{}".
  ASSERT_TRUE(save_seen_map(file, {}));
  EXPECT_EQ(read_file(file), "{}");
  EXPECT_EQ(load_seen_map(file), SeenMap{}) << "an empty map is a baseline";
}

TEST(SeenMap, AnythingButAnObjectOfStringsIsNoBaseline) {
  const TempFolder folder;
  const auto file = folder.path() / seen_file_name;
  EXPECT_FALSE(load_seen_map(file)) << "missing";
  // Whitespace around the object is accepted, but a repeated key, a byte that is not UTF-8 and a
  // leading byte order mark each reject the whole file. No case yields a partly filled map.
  const std::vector<std::pair<std::string, std::optional<SeenMap>>> cases = {
      {"{}", SeenMap{}},
      {" \n{\"a\":\"1\"}\t\r\n ", SeenMap{{"a", "1"}}},
      {"", std::nullopt},
      {"{", std::nullopt},
      {"[]", std::nullopt},
      {"\"a\"", std::nullopt},
      {"null", std::nullopt},
      {R"({"a":1})", std::nullopt},
      {R"({"a":null})", std::nullopt},
      {R"({"a":{"b":"c"}})", std::nullopt},
      {R"({"a":"1"} x)", std::nullopt},
      {R"({"a":"1"}{})", std::nullopt},
      {R"({"a":"1","a":"2"})", std::nullopt},
      {"{\"a\":\"\xff\"}", std::nullopt},
      {"\xef\xbb\xbf{}", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    write_file(file, text);
    EXPECT_EQ(load_seen_map(file), expected) << text;
  }
  std::filesystem::create_directory(folder.path() / "folder.json");
  // The path exists but is a folder, so this fails at reading and not at finding the file.
  EXPECT_FALSE(load_seen_map(folder.path() / "folder.json")) << "unreadable";
}

TEST(SeenMap, AFailedSaveLeavesNoTemporary) {
  const TempFolder folder;
  const auto file = folder.path() / seen_file_name;
  // The file's name is taken by a folder that is not empty: the rename fails.
  std::filesystem::create_directories(file / "inside");
  EXPECT_FALSE(save_seen_map(file, {{"b", "2"}}));
  // The temporary file is made beside the target, so it would show up in this listing if the
  // failed rename left it behind.
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{seen_file_name});
  EXPECT_EQ(names_in(file), std::vector<std::string>{"inside"});

  // A folder that cannot be created.
  write_file(folder.path() / "plain", "x");
  // "plain" is a regular file and cannot become the parent folder, so the save fails before there
  // is anything to rename.
  EXPECT_FALSE(save_seen_map(folder.path() / "plain" / seen_file_name, {{"a", "1"}}));
}

}  // namespace
}  // namespace zenvaro::alerts
