/*
 * Picks the alerts that fired since the last poll and keeps the id-to-stamp map behind that choice
 * on disk. The poller calls newly_fired with the old map before it replaces that map with the
 * result of seen_map_of. Both go through last_of_each_id, so what is announced and what is
 * remembered agree when an id repeats.
 */
#include "alerts/seen_map.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "support/json/strict_parse.hpp"
#include "support/json/write.hpp"

namespace zenvaro::alerts {
namespace {

// Writes all of `text`; false on any failure, with the file left to the caller.
bool write_all(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    // A write may take only part: after 4 of 10 bytes, the next call starts at offset 4 with 6
    // left.
    const ssize_t step = ::write(fd, text.data() + written, text.size() - written);
    if (step < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<std::size_t>(step);
  }
  return true;
}

// Writes `text` into a new file beside `file`, on disk before this returns;
// its path, or nothing (with no file left) when that failed.
std::optional<std::string> write_temporary(const std::filesystem::path& file, const std::string& text) {
  // mkostemp fills in the X's in place, so `name` becomes the real path. Staying in the same
  // folder lets the later rename replace `file` in one step.
  std::string name = file.string() + ".XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // The data is flushed before the caller renames, or a power cut could leave the final name on
  // incomplete text.
  const bool written = write_all(fd, text) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (written && closed) return name;
  ::unlink(name.c_str());
  return std::nullopt;
}

// Makes a rename inside `folder` last through a power cut.
bool flush_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool flushed = ::fsync(fd) == 0;
  return ::close(fd) == 0 && flushed;
}

// The whole file; nothing when it cannot be opened or read (a folder included).
std::optional<std::string> read_file(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t step = ::read(fd, buffer, sizeof buffer);
    if (step < 0 && errno == EINTR) continue;
    if (step <= 0) {
      ::close(fd);
      if (step < 0) return std::nullopt;
      return text;
    }
    text.append(buffer, static_cast<std::size_t>(step));
  }
}

// Positions of the last entry of each id, in list order.
std::vector<std::size_t> last_of_each_id(const std::vector<Alert>& alerts) {
  // The keys view the ids inside `alerts`, so nothing is copied. For ids a, b, a the map ends as
  // a=2, b=1, and the second pass returns 1, 2.
  std::map<std::string_view, std::size_t> last;
  for (std::size_t index = 0; index < alerts.size(); ++index) last.insert_or_assign(alerts[index].id, index);
  std::vector<std::size_t> positions;
  for (std::size_t index = 0; index < alerts.size(); ++index) {
    if (last.at(alerts[index].id) == index) positions.push_back(index);
  }
  return positions;
}

}  // namespace

bool is_newly_fired(const SeenMap& seen, const Alert& alert) {
  if (!alert.last_fired_at) return false;
  if (seen.empty()) return true;
  const auto stored = seen.find(alert.id);
  // Any different stamp counts as a new firing, since the texts have no order here.
  return stored == seen.end() || stored->second != *alert.last_fired_at;
}

std::vector<std::size_t> newly_fired(const std::optional<SeenMap>& seen, const std::vector<Alert>& alerts) {
  std::vector<std::size_t> picked;
  // No map means no baseline, so nothing is announced; an empty map is a baseline, and every alert
  // with a stamp counts as new.
  if (!seen) return picked;
  for (const std::size_t index : last_of_each_id(alerts)) {
    if (is_newly_fired(*seen, alerts[index])) picked.push_back(index);
  }
  return picked;
}

SeenMap seen_map_of(const std::vector<Alert>& alerts) {
  SeenMap seen;
  for (const std::size_t index : last_of_each_id(alerts)) {
    const Alert& alert = alerts[index];
    // An alert that has not fired gets no entry, so its first stamp later counts as new.
    if (alert.last_fired_at) seen.emplace(alert.id, *alert.last_fired_at);
  }
  return seen;
}

std::string serialize_seen_map(const SeenMap& seen) {
  std::string text = "{";
  for (const auto& [id, stamp] : seen) {
    if (text.size() > 1) text += ',';
    text += json::write_json_string(id);
    text += ':';
    text += json::write_json_string(stamp);
  }
  text += '}';
  return text;
}

std::optional<SeenMap> load_seen_map(const std::filesystem::path& file) {
  const auto text = read_file(file);
  if (!text) return std::nullopt;
  const auto value = json::parse_strict_json(*text);
  if (!value || !value->is_object()) return std::nullopt;
  SeenMap seen;
  for (const auto& [id, stamp] : value->items()) {
    // One value that is not text discards the whole map, which leaves the poller without a
    // baseline rather than with part of one.
    if (!stamp.is_string()) return std::nullopt;
    seen.emplace(id, stamp.get<std::string>());
  }
  return seen;
}

bool save_seen_map(const std::filesystem::path& file, const SeenMap& seen) {
  std::error_code ignored;
  // The error can be ignored because a folder that is still missing makes write_temporary fail.
  std::filesystem::create_directories(file.parent_path(), ignored);
  const std::optional<std::string> temporary = write_temporary(file, serialize_seen_map(seen));
  if (!temporary) return false;
  if (::rename(temporary->c_str(), file.c_str()) != 0) {
    ::unlink(temporary->c_str());
    return false;
  }
  // False here means the new file is already in place, but its rename was not confirmed on disk.
  return flush_folder(file.parent_path());
}

}  // namespace zenvaro::alerts
