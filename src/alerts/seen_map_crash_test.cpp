// A writer killed at any moment of a save leaves the seen file with the old
// content or the new one, never a mix, and the next start reads it.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>

#include <gtest/gtest.h>

#include "alerts/seen_map.hpp"
#include "alerts/testing/temp_folder.hpp"

namespace zenvaro::alerts {
namespace {

SeenMap map_of_size(std::size_t size, const std::string& stamp) {
  SeenMap seen;
  for (std::size_t i = 0; i < size; ++i) seen.emplace("alert-" + std::to_string(i), stamp + std::to_string(i));
  return seen;
}

TEST(SeenMapCrash, AKilledWriterLeavesTheOldOrTheNewFile) {
  const testing::TempFolder folder;
  const auto file = folder.path() / seen_file_name;
  std::mt19937 random(20261214);
  constexpr std::size_t kills = 1000;
  std::size_t old_kept = 0;
  std::size_t new_found = 0;
  for (std::size_t round = 0; round < kills; ++round) {
    // Every round writes a map of a size no other round uses.
    const SeenMap before = map_of_size(round % 40, "2026-01-01T00:00:00.");
    const SeenMap after = map_of_size(round + 1, "2026-02-02T00:00:00.\"\\\n\xc3\xa9");
    ASSERT_TRUE(save_seen_map(file, before));
    const std::string old_text = testing::read_file(file);

    // How long one save of the new map takes here, written elsewhere.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(save_seen_map(folder.path() / "timing" / seen_file_name, after));
    const auto save_time = std::chrono::steady_clock::now() - started;

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      // Says it is about to start, then saves the new map over and over
      // until it is killed.
      ::close(ready[0]);
      if (::write(ready[1], "s", 1) != 1) ::_exit(1);
      for (;;) static_cast<void>(save_seen_map(file, after));
    }
    ::close(ready[1]);
    char started_flag = 0;
    ASSERT_EQ(::read(ready[0], &started_flag, 1), 1);
    ::close(ready[0]);
    // Anywhere from the start of the first save to the end of the second.
    const auto span = std::chrono::duration_cast<std::chrono::nanoseconds>(save_time).count() * 2 + 1;
    const auto delay = std::chrono::nanoseconds(std::uniform_int_distribution<long long>(0, span)(random));
    const auto until = std::chrono::steady_clock::now() + delay;
    while (std::chrono::steady_clock::now() < until) {
    }
    ::kill(writer, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status));

    const std::string text = testing::read_file(file);
    const bool is_old = text == old_text;
    const bool is_new = text == serialize_seen_map(after);
    ASSERT_TRUE(is_old || is_new) << "round " << round << ": " << text.substr(0, 200);
    const auto loaded = load_seen_map(file);
    ASSERT_TRUE(loaded) << "round " << round;
    EXPECT_EQ(*loaded, is_old ? before : after) << "round " << round;
    (is_old ? old_kept : new_found) += 1;
  }
  // The figures show where the kills landed.
  std::printf("kills %zu: old content %zu, new content %zu\n", kills, old_kept, new_found);
}

}  // namespace
}  // namespace zenvaro::alerts
