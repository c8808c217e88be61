// Memory of a group of processes, for the start-up benchmark: the sum of
// their proportional set sizes (smaps_rollup) and the physical pages they
// map, each page counted once however many of them map it (pagemap; reading
// frame numbers needs CAP_SYS_ADMIN). Prints "pss_kib N" and
// "distinct_kib N"; processes that ended meanwhile are skipped.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t present_bit = 1ULL << 63;
constexpr std::uint64_t frame_mask = (1ULL << 55) - 1;

struct Range {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};

std::uint64_t pss_kib(const std::string& pid) {
  std::ifstream rollup("/proc/" + pid + "/smaps_rollup");
  std::string line;
  while (std::getline(rollup, line)) {
    if (line.starts_with("Pss:")) return std::strtoull(line.c_str() + 4, nullptr, 10);
  }
  return 0;
}

// The areas with resident pages: the page tables of reserved but untouched
// areas (WebKit reserves many gigabytes) need not be read.
std::vector<Range> resident_ranges(const std::string& pid) {
  std::ifstream smaps("/proc/" + pid + "/smaps");
  std::vector<Range> ranges;
  std::string line;
  Range current;
  while (std::getline(smaps, line)) {
    const auto dash = line.find('-');
    const auto space = line.find(' ');
    if (dash != std::string::npos && space != std::string::npos && dash < space &&
        line.find_first_not_of("0123456789abcdef") == dash) {
      current.start = std::strtoull(line.substr(0, dash).c_str(), nullptr, 16);
      current.end = std::strtoull(line.substr(dash + 1, space - dash - 1).c_str(), nullptr, 16);
    } else if (line.starts_with("Rss:") && std::strtoull(line.c_str() + 4, nullptr, 10) > 0) {
      ranges.push_back(current);
    }
  }
  return ranges;
}

// pagemap answers only reads of whole 8-byte entries, which a buffered
// stream does not keep to: it is read with pread.
bool add_frames(const std::string& pid, std::vector<std::uint64_t>& frames) {
  const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  const int pagemap = ::open(("/proc/" + pid + "/pagemap").c_str(), O_RDONLY | O_CLOEXEC);
  if (pagemap < 0) return false;
  // Read in slices: a partly used reservation can span gigabytes.
  constexpr std::uint64_t slice = 65536;
  std::vector<std::uint64_t> entries(slice);
  bool complete = true;
  for (const Range& range : resident_ranges(pid)) {
    for (std::uint64_t first = range.start / page; first < range.end / page; first += slice) {
      const std::uint64_t count = std::min(slice, range.end / page - first);
      const ssize_t got = ::pread(pagemap, entries.data(), count * sizeof(std::uint64_t),
                                  static_cast<off_t>(first * sizeof(std::uint64_t)));
      if (got < 0) {
        complete = false;
        break;
      }
      for (std::size_t index = 0; index < static_cast<std::size_t>(got) / sizeof(std::uint64_t); ++index) {
        if ((entries[index] & present_bit) != 0) frames.push_back(entries[index] & frame_mask);
      }
    }
  }
  ::close(pagemap);
  return complete;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PID...\n", argv[0]);
    return 2;
  }
  std::uint64_t pss = 0;
  std::vector<std::uint64_t> frames;
  for (int index = 1; index < argc; ++index) {
    const std::string pid = argv[index];
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) {
      std::fprintf(stderr, "not a process id: %s\n", argv[index]);
      return 2;
    }
    pss += pss_kib(pid);
    // A process that ended meanwhile has nothing left to count.
    if (!add_frames(pid, frames) && ::access(("/proc/" + pid).c_str(), F_OK) == 0) {
      std::fprintf(stderr, "cannot read the pages of process %s\n", pid.c_str());
      return 1;
    }
  }
  std::sort(frames.begin(), frames.end());
  frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
  // Without the capability every frame number reads as zero.
  if (!frames.empty() && frames.back() == 0) {
    std::fprintf(stderr, "pagemap gives no frame numbers: run as root\n");
    return 1;
  }
  const auto page_kib = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) / 1024;
  std::printf("pss_kib %llu\ndistinct_kib %llu\n", static_cast<unsigned long long>(pss),
              static_cast<unsigned long long>(frames.size() * page_kib));
  return 0;
}
