/*
 * Keeps price alerts in memory as JSON records, each with its list of events. Input is checked
 * before anything is stored, so a refused request leaves the store as it was. The public methods
 * take one mutex and return copies, so no caller holds a reference into the list. Creating, firing
 * and duplicating change an alert found by id, while the list, event and dump calls read the same
 * records in different shapes.
 */
#include "alerts.hpp"

#include <algorithm>

namespace zenvaro::devservice {
namespace {

bool string_or_null(const nlohmann::json& value) { return value.is_string() || value.is_null(); }

// Returns the first problem found, or nullopt when there is none. Only the message is checked;
// other members of an event pass through as they are.
std::optional<std::string> check_events(const nlohmann::json& events) {
  if (!events.is_array()) {
    return "events must be an array";
  }
  for (const auto& event : events) {
    if (!event.is_object()) {
      return "each event must be an object";
    }
    if (const auto m = event.find("message"); m != event.end() && !string_or_null(*m)) {
      return "an event's message must be a text or null";
    }
  }
  return std::nullopt;
}

// Only the id is required. Optional members may be absent, card_id may have any JSON type, and a
// member not named here is refused.
std::optional<std::string> check_alert(const nlohmann::json& input) {
  if (!input.is_object()) {
    return "an alert must be a JSON object";
  }
  const auto id = input.find("id");
  if (id == input.end() || !id->is_string() || id->get<std::string>().empty()) {
    return "an alert needs a non-empty text id";
  }
  for (const auto& [name, value] : input.items()) {
    if (name == "id" || name == "card_id") {
      continue;
    }
    if (name == "card_name" || name == "set_name" || name == "last_fired_at") {
      if (!string_or_null(value)) {
        return name + " must be a text or null";
      }
    } else if (name == "active") {
      if (!value.is_boolean()) {
        return "active must be true or false";
      }
    } else if (name == "events") {
      if (auto problem = check_events(value)) {
        return problem;
      }
    } else {
      return "unknown alert member " + name;
    }
  }
  return std::nullopt;
}

}  // namespace

AlertStore::AlertStore(Clock clock) : clock_(std::move(clock)) {}

Outcome<nlohmann::json> AlertStore::upsert(const nlohmann::json& input) {
  if (auto problem = check_alert(input)) {
    return fail(std::move(*problem));
  }
  nlohmann::json record = input;
  // Events are stored beside the record, not in it, so that list() can send the record without
  // them.
  record.erase("events");
  const std::lock_guard lock(mutex_);
  Alert* alert = find_locked(input["id"].get<std::string>());
  if (alert == nullptr) {
    alerts_.push_back({std::move(record), nlohmann::json::array(), std::nullopt});
    // The pointer leads into the vector, so it holds only while the lock is kept and no alert is
    // added or removed.
    alert = &alerts_.back();
  } else {
    // The record is replaced whole, not merged: a member absent from the new input is gone. The
    // alert keeps its place in the list and its duplicate stamp.
    alert->record = std::move(record);
  }
  // An empty array clears the events, while an absent member leaves them alone.
  if (const auto events = input.find("events"); events != input.end()) {
    alert->events = nlohmann::json::array();
    for (const auto& event : *events) {
      nlohmann::json copy = event;
      if (!copy.contains("id")) {
        // The counter is shared by all alerts and clear() does not reset it, so generated numbers
        // are not handed out again.
        copy["id"] = "evt_" + std::to_string(next_event_++);
      }
      alert->events.push_back(std::move(copy));
    }
  }
  return with_events(*alert);
}

Outcome<nlohmann::json> AlertStore::fire(const nlohmann::json& input) {
  // The contains check must come before the access: operator[] on a const JSON object requires the
  // key to exist.
  if (!input.is_object() || !input.contains("id") || !input["id"].is_string()) {
    return fail(std::string("fire needs {\"id\": text}"));
  }
  for (const auto& [name, value] : input.items()) {
    if (name == "message" && !string_or_null(value)) {
      return fail(std::string("message must be a text or null"));
    }
    if (name == "at" && !value.is_string()) {
      return fail(std::string("at must be a text"));
    }
    if (name != "id" && name != "message" && name != "at") {
      return fail("unknown member " + name);
    }
  }
  const std::lock_guard lock(mutex_);
  Alert* alert = find_locked(input["id"].get<std::string>());
  if (alert == nullptr) {
    return fail("no alert with id " + input["id"].get<std::string>());
  }
  std::string stamp;
  // A given stamp is stored as it is, without a check of its format or a comparison with the
  // previous one.
  if (const auto at = input.find("at"); at != input.end()) {
    stamp = at->get<std::string>();
  } else {
    // Two firings within one millisecond still get different stamps, or the
    // client could not tell them apart.
    const auto previous = alert->record.value("last_fired_at", nlohmann::json(nullptr));
    TimePoint when = clock_();
    stamp = rfc3339(when);
    // If the last stamp ends in 05.120Z and the clock gives the same text, the new one becomes
    // 05.121Z.
    while (previous.is_string() && previous.get<std::string>() == stamp) {
      when += std::chrono::milliseconds(1);
      stamp = rfc3339(when);
    }
  }
  alert->record["last_fired_at"] = stamp;

  nlohmann::json message;
  // A message given as null stays null in the event; only an absent one gets a default text, which
  // uses the card's name when that is a text.
  if (const auto m = input.find("message"); m != input.end()) {
    message = *m;
  } else if (const auto name = alert->record.find("card_name"); name != alert->record.end() && name->is_string()) {
    message = name->get<std::string>() + " reached your target price.";
  } else {
    message = "Your price alert reached its target.";
  }
  nlohmann::json event = {{"id", "evt_" + std::to_string(next_event_++)}, {"message", message}, {"fired_at", stamp}};
  // Inserting at the front keeps the newest event first.
  alert->events.insert(alert->events.begin(), std::move(event));
  return with_events(*alert);
}

Outcome<nlohmann::json> AlertStore::duplicate(const nlohmann::json& input) {
  // The size check refuses any member beyond the two.
  if (!input.is_object() || !input.contains("id") || !input["id"].is_string() || !input.contains("last_fired_at") ||
      !string_or_null(input["last_fired_at"]) || input.size() != 2) {
    return fail(std::string("duplicate needs {\"id\": text, \"last_fired_at\": text or null}"));
  }
  const std::lock_guard lock(mutex_);
  Alert* alert = find_locked(input["id"].get<std::string>());
  if (alert == nullptr) {
    return fail("no alert with id " + input["id"].get<std::string>());
  }
  // A JSON null stored here still counts as a present value, so list() then adds a twin whose
  // stamp is null.
  alert->duplicate_stamp = input["last_fired_at"];
  return with_events(*alert);
}

bool AlertStore::remove(std::string_view id) {
  const std::lock_guard lock(mutex_);
  // The alert's events and duplicate stamp go with it; the result is false when no alert had the
  // id.
  return std::erase_if(alerts_, [&](const Alert& a) { return a.record["id"].get<std::string>() == id; }) > 0;
}

void AlertStore::clear() {
  const std::lock_guard lock(mutex_);
  alerts_.clear();
}

nlohmann::json AlertStore::list() const {
  const std::lock_guard lock(mutex_);
  nlohmann::json items = nlohmann::json::array();
  for (const Alert& alert : alerts_) {
    items.push_back(alert.record);
    if (alert.duplicate_stamp) {
      // The twin is built anew for each answer and differs from the record only in its stamp. It
      // is not a stored alert, so dump() does not show it.
      nlohmann::json twin = alert.record;
      twin["last_fired_at"] = *alert.duplicate_stamp;
      items.push_back(std::move(twin));
    }
  }
  return {{"items", std::move(items)}};
}

std::optional<nlohmann::json> AlertStore::events(std::string_view id) const {
  const std::lock_guard lock(mutex_);
  const auto it = std::find_if(alerts_.begin(), alerts_.end(),
                               [&](const Alert& a) { return a.record["id"].get<std::string>() == id; });
  if (it == alerts_.end()) {
    // An unknown id gives nullopt, while a known alert without events gives an empty list.
    return std::nullopt;
  }
  return nlohmann::json{{"items", it->events}};
}

nlohmann::json AlertStore::dump() const {
  const std::lock_guard lock(mutex_);
  nlohmann::json out = nlohmann::json::array();
  for (const Alert& alert : alerts_) {
    out.push_back(with_events(alert));
  }
  return out;
}

// The caller must hold mutex_. Reading "id" without a check relies on upsert(), which stores no
// record without one.
AlertStore::Alert* AlertStore::find_locked(std::string_view id) {
  const auto it = std::find_if(alerts_.begin(), alerts_.end(),
                               [&](const Alert& a) { return a.record["id"].get<std::string>() == id; });
  return it == alerts_.end() ? nullptr : &*it;
}

nlohmann::json AlertStore::with_events(const Alert& alert) {
  nlohmann::json out = alert.record;
  out["events"] = alert.events;
  return out;
}

}  // namespace zenvaro::devservice
