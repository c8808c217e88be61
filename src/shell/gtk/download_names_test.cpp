/*
 * Checks both name functions against tables of expected results, with a set of strings in place of
 * the disk.
 */
#include "shell/gtk/download_names.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace zenvaro::shell::gtk {
namespace {

TEST(DownloadFileName, KeepsOneSafeName) {
  // The last name is split before "ces" because a hex escape takes every hex digit that follows
  // it, and c and e are hex digits.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"collection.csv", "collection.csv"},
      {"../../.bashrc", "_bashrc"},
      {"C:\\Users\\x\\report.pdf", "report.pdf"},
      {"a\tb\nc.txt", "abc.txt"},
      {"", "download"},
      {"..", "download"},
      {"dir/", "download"},
      {"pr\xC3\xAF" "ces.csv", "pr\xC3\xAF" "ces.csv"},
  };
  // Streaming the input into the message tells which row failed, since the loop goes on after a
  // mismatch.
  for (const auto& [suggested, expected] : cases) EXPECT_EQ(download_file_name(suggested), expected) << suggested;
}

TEST(UnusedPath, NumbersTheNameUntilItIsFree) {
  const std::set<std::string> taken = {"/d/collection.csv", "/d/collection (1).csv", "/d/notes", "/d/a.tar.gz"};
  const auto exists = [&taken](const std::filesystem::path& path) { return taken.contains(path.string()); };
  EXPECT_EQ(unused_path("/d", "fresh.csv", exists), "/d/fresh.csv");
  // The plain name and number 1 are both taken, so the search ends at 2.
  EXPECT_EQ(unused_path("/d", "collection.csv", exists), "/d/collection (2).csv");
  EXPECT_EQ(unused_path("/d", "notes", exists), "/d/notes (1)");
  EXPECT_EQ(unused_path("/d", "a.tar.gz", exists), "/d/a.tar (1).gz");
}

}  // namespace
}  // namespace zenvaro::shell::gtk
