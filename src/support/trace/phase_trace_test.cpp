/*
 * Runs the phase trace in forked children and checks the file each child leaves behind.
 * trace_of_child sets or clears ZENVARO_TRACE, lets the child record two phases, waits for it to
 * end and parses its file into Line records. The tests compare those records with monotonic clock
 * readings taken around the call, or expect no records and no file.
 */
#include "support/trace/phase_trace.hpp"

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/testing/temp_folder.hpp"

namespace zenvaro::trace {
namespace {

struct Line {
  double seconds = 0;
  std::string phase;
};

using zenvaro::testing::TempFolder;

// The trace reads its variable once per process: each case runs in a child.
// What it wrote to `path`, one line per phase.
std::vector<Line> trace_of_child(const std::filesystem::path& path, const char* variable_value) {
  const pid_t child = ::fork();
  // The child leaves through _exit, so it neither returns into the test runner nor runs the
  // parent's exit handlers. Status 3 reports a wrong enabled().
  if (child == 0) {
    if (variable_value != nullptr) ::setenv("ZENVARO_TRACE", variable_value, 1);
    else ::unsetenv("ZENVARO_TRACE");
    const bool on = enabled();
    phase("first");
    phase("second phase");
    ::_exit(on == (variable_value != nullptr && *variable_value != '\0') ? 0 : 3);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "enabled() disagreed with the variable";
  std::vector<Line> lines;
  // When the child made no file, the stream fails to open, the loop never runs and the result is
  // empty.
  std::ifstream file(path);
  std::string text;
  while (std::getline(file, text)) {
    // Only the first space separates, so "12.500000 second phase" gives 12.5 and "second phase".
    const auto space = text.find(' ');
    lines.push_back({std::strtod(text.substr(0, space).c_str(), nullptr), text.substr(space + 1)});
  }
  return lines;
}

double monotonic_now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

TEST(PhaseTrace, WritesTheProcessStartThenEachPhaseInOrder) {
  const TempFolder folder;
  const std::filesystem::path path = folder.path() / "trace";
  const double before = monotonic_now();
  const auto lines = trace_of_child(path, path.c_str());
  const double after = monotonic_now();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].phase, "process-start");
  EXPECT_EQ(lines[1].phase, "first");
  EXPECT_EQ(lines[2].phase, "second phase");
  // The kernel counts the start in clock ticks (10 ms here): it may read a
  // tick before the fork.
  EXPECT_GE(lines[0].seconds, before - 0.02);
  EXPECT_LE(lines[0].seconds, lines[1].seconds);
  EXPECT_LE(lines[1].seconds, lines[2].seconds);
  EXPECT_GE(lines[1].seconds, before);
  EXPECT_LE(lines[2].seconds, after);
}

TEST(PhaseTrace, WritesNothingWithoutTheVariable) {
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    // A fresh folder per value lets the second check catch a file created under any name.
    const TempFolder folder;
    EXPECT_TRUE(trace_of_child(folder.path() / "trace", value).empty());
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
  }
}

}  // namespace
}  // namespace zenvaro::trace
