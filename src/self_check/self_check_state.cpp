/*
 * Gathers what is reported during a run and hands it out as copies. Events and loaded addresses
 * are two lists, each under its own mutex, so recording one never waits on a reader of the other,
 * and a reader may search its copy without holding a lock.
 */
#include "self_check/self_check_state.hpp"

namespace zenvaro::self_check {

SelfCheckState::SelfCheckState(std::string report_path)
    : report_path_(std::move(report_path)), start_(std::chrono::steady_clock::now()) {}

void SelfCheckState::record_event(std::string_view kind, const std::string& address,
                                  const policy::NavDecision* decision) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start_);
  // The time is taken and the record built before the lock, which then covers only the append;
  // storing order, not t, decides which event is newest.
  nlohmann::json event = {{"t", elapsed.count()}, {"kind", kind}, {"url", address}};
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

nlohmann::json decision_to_json(const policy::NavDecision& decision) {
  const std::string name(policy::nav_kind_name(decision.kind));
  switch (decision.kind) {
    case policy::NavKind::allow:
    case policy::NavKind::sign_out:
    case policy::NavKind::block:
      return name;
    case policy::NavKind::browser_sign_in:
      // The provider is written as null rather than left out when absent.
      return {{name,
               {{"provider", decision.provider ? nlohmann::json(*decision.provider) : nlohmann::json()},
                {"return_to", decision.return_to}}}};
    case policy::NavKind::navigate:
    case policy::NavKind::external:
    case policy::NavKind::checkout:
    case policy::NavKind::provider_page:
      break;
  }
  return {{name, decision.address}};
}

}  // namespace zenvaro::self_check
