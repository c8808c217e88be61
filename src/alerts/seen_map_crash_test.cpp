// A writer killed at any moment of a save leaves the seen file with the old
// content or the new one, never a mix, and the next start reads it.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <random>

#include <gtest/gtest.h>

#include "alerts/seen_map.hpp"
#include "support/testing/temp_folder.hpp"

namespace zenvaro::alerts {
namespace {

SeenMap map_of_size(std::size_t size, const std::string& stamp) {
  SeenMap seen;
  for (std::size_t i = 0; i < size; ++i) seen.emplace("alert-" + std::to_string(i), stamp + std::to_string(i));
  return seen;
}

TEST(SeenMapCrash, AKilledWriterLeavesTheOldOrTheNewFile) {
  const zenvaro::testing::TempFolder folder;
  const auto file = folder.path() / seen_file_name;
  std::mt19937 random(20261214);
  // At least this many kills, and more until both outcomes have been seen,
  // up to the bound: a run that never left the old or never found the new
  // file has not tested what it claims.
  constexpr std::size_t kills = 1000;
  constexpr std::size_t most_kills = 5000;
  std::size_t old_kept = 0;
  std::size_t new_found = 0;
  for (std::size_t round = 0; round < most_kills && (round < kills || old_kept == 0 || new_found == 0); ++round) {
    // Every round writes a map of a size no other round uses.
    const SeenMap before = map_of_size(round % 40, "2026-01-01T00:00:00.");
    const SeenMap after = map_of_size(round + 1, "2026-02-02T00:00:00.\"\\\n\xc3\xa9");
    ASSERT_TRUE(save_seen_map(file, before));
    const std::string old_text = zenvaro::testing::read_file(file);

    // How long one save of the new map takes here, written elsewhere.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(save_seen_map(folder.path() / "timing" / seen_file_name, after));
    const auto save_time = std::chrono::steady_clock::now() - started;

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      // Says it is about to start and when its first save has returned,
      // and saves the new map over and over until it is killed.
      ::close(ready[0]);
      if (::write(ready[1], "s", 1) != 1) ::_exit(1);
      static_cast<void>(save_seen_map(file, after));
      if (::write(ready[1], "d", 1) != 1) ::_exit(1);
      for (;;) static_cast<void>(save_seen_map(file, after));
    }
    ::close(ready[1]);
    // Some kills wait for the first save to have returned, so they land in
    // a later one and must find the new file whatever the timing. Few: a
    // returned save includes its flush to disk, the slow part of a round.
    const bool after_a_save = round % 25 == 24;
    char flag = 0;
    const bool told = ::read(ready[0], &flag, 1) == 1 && (!after_a_save || ::read(ready[0], &flag, 1) == 1);
    if (!told) ::kill(writer, SIGKILL);
    ASSERT_TRUE(told) << "round " << round << ": the writer ended before it was killed";
    // Anywhere from the start of the save to the end of the next one.
    const auto span = std::chrono::duration_cast<std::chrono::nanoseconds>(save_time).count() * 2 + 1;
    const auto delay = std::chrono::nanoseconds(std::uniform_int_distribution<long long>(0, span)(random));
    const auto until = std::chrono::steady_clock::now() + delay;
    while (std::chrono::steady_clock::now() < until) {
    }
    ::kill(writer, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status));
    // Open until now, so that the writer's word never meets a closed pipe.
    ::close(ready[0]);

    const std::string text = zenvaro::testing::read_file(file);
    const bool is_old = text == old_text;
    const bool is_new = text == serialize_seen_map(after);
    ASSERT_TRUE(is_old || is_new) << "round " << round << ": " << text.substr(0, 200);
    if (after_a_save) {
      ASSERT_TRUE(is_new) << "round " << round << ": a returned save was undone";
    }
    const auto loaded = load_seen_map(file);
    ASSERT_TRUE(loaded) << "round " << round;
    EXPECT_EQ(*loaded, is_old ? before : after) << "round " << round;
    (is_old ? old_kept : new_found) += 1;
  }
  EXPECT_GT(old_kept, 0U) << "no kill landed before a save had replaced the file";
  EXPECT_GT(new_found, 0U) << "no kill landed after a save had replaced the file";
}

}  // namespace
}  // namespace zenvaro::alerts
