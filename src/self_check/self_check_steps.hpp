#pragma once

// The pure pieces of a self-check run: reading script answers, finding loads
// and decisions in what the hooks recorded, and the report.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zenvaro::self_check {

// The web view's answer: JSON text, read once more when it holds a JSON
// string; text that is not JSON stays a plain string. No answer is the
// {"error": "no answer"} object.
[[nodiscard]] nlohmann::json read_script_answer(const std::optional<std::string>& answer);

// The first loaded address at or after `since` on the service host itself
// (not its www. form) whose path is exactly `path`.
[[nodiscard]] std::optional<std::string> find_load(const std::vector<std::string>& loaded, const std::string& path,
                                                   std::size_t since);

// The decision of the newest event of `kind` whose url begins with `prefix`:
// nothing when none matches, null when that event has no decision.
[[nodiscard]] std::optional<nlohmann::json> latest_decision(const nlohmann::json& events, const std::string& kind,
                                                            const std::string& prefix);

struct CheckRecord {
  std::string name;
  bool pass = false;
  nlohmann::json detail;
};

[[nodiscard]] nlohmann::json make_report(const std::vector<CheckRecord>& checks, const nlohmann::json& events);
[[nodiscard]] bool all_passed(const std::vector<CheckRecord>& checks);

}  // namespace zenvaro::self_check
