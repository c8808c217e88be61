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

// Positions in `alerts` of the newly fired ones, in list order; none without
// a baseline (the first poll only records one).
[[nodiscard]] std::vector<std::size_t> newly_fired(const std::optional<SeenMap>& seen,
                                                   const std::vector<Alert>& alerts);

// The stamps of the alerts that have one; a later alert with the same id wins.
[[nodiscard]] SeenMap seen_map_of(const std::vector<Alert>& alerts);

// The file's text: a compact JSON object of strings.
[[nodiscard]] std::string serialize_seen_map(const SeenMap& seen);

// The map in the file; nothing when the file is missing, unreadable, or not
// one JSON object of strings with only whitespace after it.
[[nodiscard]] std::optional<SeenMap> load_seen_map(const std::filesystem::path& file);

// Writes the map next to `file` under the name with the extension "tmp",
// then renames it over `file`, so a reader (or a crash) sees the old content
// or the new, never a part. False when it was not written.
bool save_seen_map(const std::filesystem::path& file, const SeenMap& seen);

}  // namespace zenvaro::alerts
