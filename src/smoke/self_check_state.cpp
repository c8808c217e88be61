/*
 * Collects what a self-check run sees: timed navigation events and the addresses that loaded. Each
 * list has its own mutex, so recording one does not wait for the other, and readers get copies
 * they can use without a lock. Decisions are turned into JSON before they are stored.
 */
#include "smoke/self_check_state.hpp"

namespace zenvaro::smoke {

SelfCheckState::SelfCheckState(std::string report_path)
    : report_path_(std::move(report_path)), start_(std::chrono::steady_clock::now()) {}

void SelfCheckState::record_event(std::string_view kind, const std::string& address,
                                  const app::NavDecision* decision) {
  // The time is taken before the lock, so waiting for the mutex does not add to "t", the
  // milliseconds since construction.
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start_);
  nlohmann::json event = {{"t", elapsed.count()}, {"kind", kind}, {"url", address}};
  // Without a decision the key is left out, not set to null.
  if (decision) event["decision"] = decision_to_json(*decision);
  const std::lock_guard lock(events_mutex_);
  events_.push_back(std::move(event));
}

void SelfCheckState::record_loaded_address(const std::string& address) {
  const std::lock_guard lock(loaded_mutex_);
  loaded_.push_back(address);
}

nlohmann::json SelfCheckState::events() const {
  const std::lock_guard lock(events_mutex_);
  return events_;
}

std::vector<std::string> SelfCheckState::loaded_addresses() const {
  const std::lock_guard lock(loaded_mutex_);
  return loaded_;
}

// Kinds without details become a plain string, the others an object with the kind's name as its
// single key.
nlohmann::json decision_to_json(const app::NavDecision& decision) {
  const std::string name(app::nav_kind_name(decision.kind));
  switch (decision.kind) {
    case app::NavKind::allow:
    case app::NavKind::sign_out:
    case app::NavKind::block:
      return name;
    case app::NavKind::browser_sign_in:
      // A missing provider is written as null, so both inner keys are present in each such object.
      return {{name,
               {{"provider", decision.provider ? nlohmann::json(*decision.provider) : nlohmann::json()},
                {"return_to", decision.return_to}}}};
    case app::NavKind::navigate:
    case app::NavKind::external:
    case app::NavKind::checkout:
    case app::NavKind::provider_page:
      break;
  }
  return {{name, decision.address}};
}

}  // namespace zenvaro::smoke
