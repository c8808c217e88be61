#include "support/trace/phase_trace.hpp"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace zenvaro::trace {
namespace {

double clock_seconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void write_line(int fd, double seconds, std::string_view name) {
  char stamp[32];
  const int length = std::snprintf(stamp, sizeof stamp, "%.6f ", seconds);
  std::string line(stamp, static_cast<std::size_t>(length));
  line.append(name);
  line.push_back('\n');
  // A line that cannot be written is dropped: tracing never stops the program.
  const ssize_t written = ::write(fd, line.data(), line.size());
  static_cast<void>(written);
}

// The kernel's start time of this process (field 22 of /proc/self/stat, in
// clock ticks since boot), moved onto the monotonic clock: it counts the
// time spent loading shared libraries before main.
std::optional<double> process_start_seconds() {
  std::ifstream stat("/proc/self/stat");
  std::string line;
  if (!std::getline(stat, line)) return std::nullopt;
  const auto name_end = line.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(name_end + 1));
  std::string field;
  unsigned long long start_ticks = 0;
  // The fields after the name start at field 3.
  for (int index = 3; index <= 22 && fields >> field; ++index) {
    if (index == 22) start_ticks = std::strtoull(field.c_str(), nullptr, 10);
  }
  if (start_ticks == 0) return std::nullopt;
  const double since_boot = static_cast<double>(start_ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
  return since_boot - (clock_seconds(CLOCK_BOOTTIME) - clock_seconds(CLOCK_MONOTONIC));
}

int open_trace() {
  const char* path = std::getenv("ZENVARO_TRACE");
  if (path == nullptr || *path == '\0') return -1;
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd >= 0) {
    if (const auto start = process_start_seconds()) write_line(fd, *start, "process-start");
  }
  return fd;
}

int trace_fd() {
  static const int fd = open_trace();
  return fd;
}

}  // namespace

bool enabled() { return trace_fd() >= 0; }

void phase(std::string_view name) {
  const int fd = trace_fd();
  if (fd < 0) return;
  write_line(fd, clock_seconds(CLOCK_MONOTONIC), name);
}

}  // namespace zenvaro::trace
