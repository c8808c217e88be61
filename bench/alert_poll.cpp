// One poll of the price-alert poller over a large list, without the network:
// the list answer's text is read strictly and decoded, compared with the seen
// map, the notifications of the newly fired alerts are composed and counted
// instead of shown, and the new seen map is saved. Prints the median, minimum
// and maximum time of a poll and the process's peak resident memory during
// the polls above what it held before them.
//
//   alert_poll [ALERTS [FIRED [RUNS]]]     (defaults 10000 500 51)

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "alerts/alert_notification.hpp"
#include "alerts/alert_records.hpp"
#include "alerts/seen_map.hpp"
#include "support/json/strict_parse.hpp"
#include "support/json/write.hpp"

namespace {

using namespace zenvaro;
using namespace zenvaro::alerts;

std::string stamp(std::size_t index, bool fired_again) {
  char text[40];
  std::snprintf(text, sizeof text, "2026-%02zu-%02zuT%02zu:%02zu:%02zu.%03zuZ", 1 + index % 12, 1 + index % 28,
                index % 24, index % 60, (index / 60) % 60, fired_again ? 999 : index % 999);
  return text;
}

// A list answer as the service sends it, and the seen map of the previous
// poll, in which `fired` alerts (spread over the list) had older stamps.
std::pair<std::string, SeenMap> fixture(std::size_t alerts, std::size_t fired) {
  std::string text = "{\"items\":[";
  SeenMap seen;
  const std::size_t step = fired == 0 ? alerts + 1 : alerts / fired;
  for (std::size_t i = 0; i < alerts; ++i) {
    const std::string id = "alert-" + std::to_string(100000 + i);
    const bool newly = fired != 0 && i % step == 0 && i / step < fired;
    if (i != 0) text += ',';
    text += R"({"id":)" + json::write_json_string(id) + R"(,"card_id":)" + std::to_string(i) +
            R"(,"card_name":"Ember Drake )" + std::to_string(i) + R"(","set_name":"Ashen Tides","last_fired_at":")" +
            stamp(i, newly) + R"(","active":true})";
    seen.emplace(id, stamp(i, false));
  }
  text += "]}";
  return {std::move(text), std::move(seen)};
}

double milliseconds(std::chrono::steady_clock::duration span) {
  return std::chrono::duration<double, std::milli>(span).count();
}

double cpu_milliseconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// A figure of /proc/self/status in KiB ("VmRSS", "VmHWM").
long status_kib(const std::string& name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(name + ":")) return std::strtol(line.c_str() + name.size() + 1, nullptr, 10);
  }
  return -1;
}

// Hands freed heap back and restarts the peak at the current resident size,
// so that the peak measured afterwards is that of the polls alone.
long reset_peak() {
  ::malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  return status_kib("VmRSS");
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t alerts = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10000;
  const std::size_t fired = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 500;
  const std::size_t runs = std::max<std::size_t>(1, argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 51);

  const auto [answer, previous] = fixture(alerts, fired);
  std::string folder_pattern = (std::filesystem::temp_directory_path() / "zenvaro-alert-bench.XXXXXX").string();
  if (::mkdtemp(folder_pattern.data()) == nullptr) return 1;
  const std::filesystem::path folder = folder_pattern;
  const std::filesystem::path file = folder / seen_file_name;

  const long resident_before = reset_peak();
  // Per poll: the whole, then reading, comparing (with the notifications) and
  // saving; last the processor time of the whole, which other work on a
  // shared machine does not stretch.
  std::vector<double> millis[5];
  std::size_t shown = 0;
  std::size_t saved = 0;
  for (std::size_t run = 0; run < runs; ++run) {
    std::optional<SeenMap> seen = previous;
    const double cpu_start = cpu_milliseconds();
    const auto start = std::chrono::steady_clock::now();
    const auto value = json::parse_strict_json(answer);
    if (!value) return 1;
    const auto list = decode_alert_list(*value);
    if (!list) return 1;
    const auto read = std::chrono::steady_clock::now();
    std::size_t notifications = 0;
    for (const std::size_t index : newly_fired(seen, list->items)) {
      const std::string title = alert_title(list->items[index]);
      const std::string body = alert_body(std::nullopt);
      notifications += title.empty() || body.empty() ? 0 : 1;
    }
    SeenMap next = seen_map_of(list->items);
    const auto compared = std::chrono::steady_clock::now();
    saved += save_seen_map(file, next) ? 1 : 0;
    seen = std::move(next);
    const auto end = std::chrono::steady_clock::now();
    millis[0].push_back(milliseconds(end - start));
    millis[1].push_back(milliseconds(read - start));
    millis[2].push_back(milliseconds(compared - read));
    millis[3].push_back(milliseconds(end - compared));
    millis[4].push_back(cpu_milliseconds() - cpu_start);
    shown = notifications;
  }
  const long peak_after = status_kib("VmHWM");
  std::filesystem::remove_all(folder);

  for (auto& figures : millis) std::sort(figures.begin(), figures.end());
  std::printf("alerts %zu, newly fired %zu, notifications counted %zu, runs %zu, saved %zu\n", alerts, fired, shown,
              runs, saved);
  std::printf("answer %.1f KiB, seen file %.1f KiB\n", static_cast<double>(answer.size()) / 1024.0,
              static_cast<double>(serialize_seen_map(previous).size()) / 1024.0);
  std::printf("poll time: median %.2f ms, min %.2f ms, max %.2f ms\n", millis[0][runs / 2], millis[0].front(),
              millis[0].back());
  std::printf("processor time: median %.2f ms, min %.2f ms\n", millis[4][runs / 2], millis[4].front());
  std::printf("  medians: read and decode %.2f ms, compare and compose %.2f ms, save %.2f ms\n", millis[1][runs / 2],
              millis[2][runs / 2], millis[3][runs / 2]);
  std::printf("extra peak memory: %.1f MiB (resident %.1f MiB before the polls, peak %.1f MiB during them)\n",
              static_cast<double>(peak_after - resident_before) / 1024.0,
              static_cast<double>(resident_before) / 1024.0, static_cast<double>(peak_after) / 1024.0);
  return shown == fired && saved == runs ? 0 : 1;
}
