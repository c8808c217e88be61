/*
 * Judges recorded data without touching the shell or a clock. Script answers are unwrapped to
 * JSON, loads and decisions are searched in the lists passed in, and the finished checks become
 * the report.
 */
#include "self_check/self_check_steps.hpp"

#include "config/config.hpp"
#include "support/url/url.hpp"

namespace zenvaro::self_check {

nlohmann::json read_script_answer(const std::optional<std::string>& answer) {
  if (!answer) return {{"error", "no answer"}};
  auto value = nlohmann::json::parse(*answer, nullptr, false);
  if (value.is_discarded()) return *answer;
  if (value.is_string()) {
    // The probes stringify their result, so an answer encoded as JSON text needs a second parse.
    // That parse also turns a page string of digits, such as "12", into the number 12.
    const std::string inner = value.get<std::string>();
    auto again = nlohmann::json::parse(inner, nullptr, false);
    return again.is_discarded() ? nlohmann::json(inner) : again;
  }
  return value;
}

std::optional<std::string> find_load(const std::vector<std::string>& loaded, const std::string& path,
                                     std::size_t since) {
  // A `since` past the end skips the loop and finds nothing.
  for (std::size_t i = since; i < loaded.size(); ++i) {
    const auto address = url::parse(loaded[i]);
    if (address && address->host() == config::service_host && address->pathname() == path) return loaded[i];
  }
  return std::nullopt;
}

std::optional<nlohmann::json> latest_decision(const nlohmann::json& events, const std::string& kind,
                                              const std::string& prefix) {
  for (auto it = events.rbegin(); it != events.rend(); ++it) {
    const auto& event = *it;
    if (event.value("kind", "") != kind || !event.value("url", "").starts_with(prefix)) continue;
    // The search stops at the newest match even when it has no decision, and never falls back to
    // an older one.
    return event.contains("decision") ? event["decision"] : nlohmann::json();
  }
  return std::nullopt;
}

// An empty list passes.
bool all_passed(const std::vector<CheckRecord>& checks) {
  for (const auto& check : checks) {
    if (!check.pass) return false;
  }
  return true;
}

nlohmann::json make_report(const std::vector<CheckRecord>& checks, const nlohmann::json& events) {
  nlohmann::json records = nlohmann::json::array();
  for (const auto& check : checks) {
    records.push_back({{"name", check.name}, {"pass", check.pass}, {"detail", check.detail}});
  }
  return {{"app", std::string(config::app_version)},
          {"checks", std::move(records)},
          {"events", events},
          {"ok", all_passed(checks)},
          {"platform", "windows"}};
}

}  // namespace zenvaro::self_check
