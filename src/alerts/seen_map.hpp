#pragma once

// What the alert poller has already seen: each alert's last-fired stamp, kept
// in "alerts-seen.json" so that a restart does not announce old firings.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "alerts/alert_records.hpp"

namespace zenvaro::alerts {

inline constexpr char seen_file_name[] = "alerts-seen.json";

// Alert id to its "last_fired_at" stamp.
using SeenMap = std::map<std::string, std::string>;

// Whether the alert fired since `seen` was taken. An empty map counts every
// alert that has a stamp as new.
[[nodiscard]] bool is_newly_fired(const SeenMap& seen, const Alert& alert);

// An id listed more than once is one alert, the last of its entries: the
// others are never announced nor remembered, so each firing is announced once.

// Positions in `alerts` of the newly fired ones, in list order; none without
// a baseline (the first poll only records one).
[[nodiscard]] std::vector<std::size_t> newly_fired(const std::optional<SeenMap>& seen,
                                                   const std::vector<Alert>& alerts);

// The stamps of the alerts that have one.
[[nodiscard]] SeenMap seen_map_of(const std::vector<Alert>& alerts);

// The file's text: a compact JSON object of strings.
[[nodiscard]] std::string serialize_seen_map(const SeenMap& seen);

// The map in the file; nothing when the file is missing, unreadable, or not
// one JSON object of strings with only whitespace after it.
[[nodiscard]] std::optional<SeenMap> load_seen_map(const std::filesystem::path& file);

// Writes the map to a temporary file of its own beside `file`, flushes it to
// disk and renames it over `file`, then flushes the folder: a reader, a second
// writer, a crash or a power cut sees the old content or the new, never a part
// or nothing. False when it was not written.
bool save_seen_map(const std::filesystem::path& file, const SeenMap& seen);

}  // namespace zenvaro::alerts
