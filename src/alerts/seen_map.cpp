#include "alerts/seen_map.hpp"

#include <cerrno>
#include <cstdio>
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
    const ssize_t step = ::write(fd, text.data() + written, text.size() - written);
    if (step < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<std::size_t>(step);
  }
  return true;
}

bool write_file(const std::filesystem::path& file, const std::string& text) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool written = write_all(fd, text);
  const bool closed = ::close(fd) == 0;
  return written && closed;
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

}  // namespace

bool is_newly_fired(const SeenMap& seen, const Alert& alert) {
  if (!alert.last_fired_at) return false;
  if (seen.empty()) return true;
  const auto stored = seen.find(alert.id);
  return stored == seen.end() || stored->second != *alert.last_fired_at;
}

std::vector<std::size_t> newly_fired(const std::optional<SeenMap>& seen, const std::vector<Alert>& alerts) {
  std::vector<std::size_t> picked;
  if (!seen) return picked;
  for (std::size_t index = 0; index < alerts.size(); ++index) {
    if (is_newly_fired(*seen, alerts[index])) picked.push_back(index);
  }
  return picked;
}

SeenMap seen_map_of(const std::vector<Alert>& alerts) {
  SeenMap seen;
  for (const Alert& alert : alerts) {
    if (alert.last_fired_at) seen.insert_or_assign(alert.id, *alert.last_fired_at);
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
    if (!stamp.is_string()) return std::nullopt;
    seen.emplace(id, stamp.get<std::string>());
  }
  return seen;
}

bool save_seen_map(const std::filesystem::path& file, const SeenMap& seen) {
  std::error_code ignored;
  std::filesystem::create_directories(file.parent_path(), ignored);
  std::filesystem::path temporary = file;
  temporary.replace_extension("tmp");
  if (!write_file(temporary, serialize_seen_map(seen))) {
    // A part-written temporary is of no use to anyone.
    ::unlink(temporary.c_str());
    return false;
  }
  return ::rename(temporary.c_str(), file.c_str()) == 0;
}

}  // namespace zenvaro::alerts
