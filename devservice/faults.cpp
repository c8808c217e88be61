/*
 * Reads planned faults from JSON, keeps them in a table and picks the one that applies to a
 * request. parse_fault checks each member by itself and then the combinations, so a Fault it
 * returns keeps the rules that the answer writer relies on. FaultTable holds the faults in the
 * order they were added behind one mutex, and take both chooses a fault and counts its use under a
 * single lock. fault_json gives the same faults back as JSON for listing.
 */
#include "faults.hpp"

#include "json_answer.hpp"

namespace zenvaro::devservice {
namespace {

// Returns the message of the problem, or nothing once out is set. The range is checked at 64 bits
// before narrowing to int, so a huge number cannot wrap into the range. An unsigned value too
// large for int64 turns negative and falls below min, which is 0 or more for every caller.
std::optional<std::string> read_int(const nlohmann::json& value, std::string_view name, int min, int max, int& out) {
  if (!value.is_number_integer() || value.get<std::int64_t>() < min || value.get<std::int64_t>() > max) {
    return std::string(name) + " must be an integer from " + std::to_string(min) + " to " + std::to_string(max);
  }
  out = value.get<int>();
  return std::nullopt;
}

// A size in bytes, from 1 to `max`.
std::optional<std::string> read_byte_count(std::string_view name, const nlohmann::json& value, std::uint64_t max,
                                           std::uint64_t& out) {
  // The JSON library stores a parsed non-negative integer as unsigned, so this one test refuses
  // negatives, fractions and texts. A value built in code from a signed int is refused too. Zero
  // is refused because it means "not set" in the Fault.
  if (!value.is_number_unsigned() || value.get<std::uint64_t>() == 0 || value.get<std::uint64_t>() > max) {
    return std::string(name) + " must be a whole number from 1 to " + std::to_string(max);
  }
  out = value.get<std::uint64_t>();
  return std::nullopt;
}

}  // namespace

Outcome<Fault> parse_fault(const nlohmann::json& input) {
  if (!input.is_object()) {
    return fail(std::string("a fault must be a JSON object"));
  }
  Fault fault;
  bool has_path = false;
  // Members are checked in turn and the first problem ends the parse; rules that join several
  // members wait until all have been read.
  for (const auto& [name, value] : input.items()) {
    std::optional<std::string> problem;
    if (name == "path") {
      if (!value.is_string() || !value.get<std::string>().starts_with("/")) {
        problem = "path must be a text beginning with /";
      } else {
        fault.path = value.get<std::string>();
        has_path = true;
      }
    } else if (name == "method") {
      if (!value.is_string() || value.get<std::string>().empty()) {
        problem = "method must be a text such as GET";
      } else {
        fault.method = value.get<std::string>();
      }
    } else if (name == "status") {
      problem = read_int(value, name, 100, 599, fault.status);
    } else if (name == "delay_ms") {
      problem = read_int(value, name, 0, max_fault_delay_ms, fault.delay_ms);
    } else if (name == "body") {
      if (value.is_string()) {
        fault.body = value.get<std::string>();
      } else {
        // A body that is not a text is sent as its JSON text, so {"error":"x"} can be given
        // directly, without quoting it inside a string.
        fault.body = json_text(value);
      }
    } else if (name == "content_type") {
      if (!value.is_string()) {
        problem = "content_type must be a text";
      } else {
        fault.content_type = value.get<std::string>();
      }
    } else if (name == "headers") {
      if (!value.is_object()) {
        problem = "headers must be an object of texts";
      } else {
        for (const auto& [header, text] : value.items()) {
          if (!text.is_string() || header.empty()) {
            problem = "headers must be an object of texts";
            break;
          }
          fault.headers.emplace_back(header, text.get<std::string>());
        }
      }
    } else if (name == "trickle_bytes_per_s") {
      // The minimum of 1 keeps 0 free to mean that the body is not trickled.
      problem = read_int(value, name, 1, 1000000, fault.trickle_bytes_per_s);
    } else if (name == "stall") {
      if (!value.is_boolean()) {
        problem = "stall must be true or false";
      } else {
        fault.stall = value.get<bool>();
      }
    } else if (name == "chunked") {
      if (!value.is_boolean()) {
        problem = "chunked must be true or false";
      } else {
        fault.chunked = value.get<bool>();
      }
    } else if (name == "gzip_inflates_to") {
      problem = read_byte_count(name, value, max_fault_inflated_bytes, fault.gzip_inflates_to);
    } else if (name == "pad_bytes") {
      problem = read_byte_count(name, value, max_fault_pad_bytes, fault.pad_bytes);
    } else if (name == "times") {
      int times = 0;
      problem = read_int(value, name, 1, 1000000, times);
      fault.times = times;
    } else {
      // Unknown names are refused, so a misspelt member fails loudly instead of leaving its
      // default in force.
      problem = "unknown fault member " + name;
    }
    if (problem) {
      return fail(std::move(*problem));
    }
  }
  if (!has_path) {
    return fail(std::string("a fault needs a path"));
  }
  // A status of 0 can only mean that none was given, since a given one is at least 100. Without a
  // delay either, the fault would change nothing.
  if (fault.status == 0 && fault.delay_ms == 0) {
    return fail(std::string("a fault needs a status, a delay_ms, or both"));
  }
  if (fault.status == 0 && input.contains("headers")) {
    return fail(std::string("headers need a status"));
  }
  // Asks whether the member was given, not whether it is empty, so even "body": "" is refused
  // without a status.
  if (fault.status == 0 && input.contains("body")) {
    return fail(std::string("a body needs a status"));
  }
  if (fault.status == 0 &&
      (fault.trickle_bytes_per_s != 0 || fault.stall || fault.chunked || fault.gzip_inflates_to != 0)) {
    return fail(std::string("trickle_bytes_per_s, stall, chunked and gzip_inflates_to need a status"));
  }
  // Each flag counts as 0 or 1, so a sum above 1 means that two ways of sending were asked for.
  if (int{fault.stall} + int{fault.trickle_bytes_per_s != 0} + int{fault.chunked} > 1) {
    return fail(std::string("a body is sent one way: stalled, trickled or chunked"));
  }
  if (fault.gzip_inflates_to != 0 && input.contains("body")) {
    return fail(std::string("gzip_inflates_to makes the body; give no body with it"));
  }
  // The padding is written in before the closing brace of the body's text, so the body must have
  // been given as a JSON object; a text that merely contains one is refused.
  if (fault.pad_bytes != 0 && (fault.status == 0 || !input.contains("body") || !input.at("body").is_object())) {
    return fail(std::string("pad_bytes needs a status and an object body"));
  }
  return fault;
}

nlohmann::json fault_json(const Fault& fault) {
  nlohmann::json out = {{"path", fault.path}, {"delay_ms", fault.delay_ms}};
  if (fault.method) out["method"] = *fault.method;
  // Without a status there is no answer to describe, so the members that shape one are left out.
  if (fault.status != 0) {
    out["status"] = fault.status;
    out["body"] = fault.body;
    out["content_type"] = fault.content_type;
    nlohmann::json headers = nlohmann::json::object();
    for (const auto& [name, text] : fault.headers) {
      headers[name] = text;
    }
    out["headers"] = std::move(headers);
    out["trickle_bytes_per_s"] = fault.trickle_bytes_per_s;
    out["stall"] = fault.stall;
    out["chunked"] = fault.chunked;
    out["gzip_inflates_to"] = fault.gzip_inflates_to;
    out["pad_bytes"] = fault.pad_bytes;
  }
  // null stands for a fault that does not run out; a number is the uses still left.
  out["times"] = fault.times ? nlohmann::json(*fault.times) : nlohmann::json(nullptr);
  return out;
}

bool fault_matches(const Fault& fault, std::string_view method, std::string_view path) {
  if (fault.method && *fault.method != method) {
    return false;
  }
  if (fault.path.ends_with('*')) {
    return path.starts_with(std::string_view(fault.path).substr(0, fault.path.size() - 1));
  }
  return path == fault.path;
}

void FaultTable::add(Fault fault) {
  const std::lock_guard lock(mutex_);
  faults_.push_back(std::move(fault));
}

// Choosing and counting happen under one lock, so two requests at once cannot both use the last
// turn of a counted fault.
std::optional<Fault> FaultTable::take(std::string_view method, std::string_view path) {
  const std::lock_guard lock(mutex_);
  // Walks from the back, where add puts new faults, so a later fault hides an older one for the
  // same path until it is used up.
  for (auto it = faults_.rbegin(); it != faults_.rend(); ++it) {
    if (!fault_matches(*it, method, path)) {
      continue;
    }
    // Copied before the count goes down and the entry may be erased; the caller's copy therefore
    // shows the count before this use.
    Fault chosen = *it;
    if (it->times && --*it->times == 0) {
      // A reverse iterator's base is the element after the one it refers to, so stepping once more
      // gives the forward iterator of this very entry. Returning straight afterwards matters, as
      // the erase invalidates it.
      faults_.erase(std::next(it).base());
    }
    return chosen;
  }
  return std::nullopt;
}

nlohmann::json FaultTable::list() const {
  const std::lock_guard lock(mutex_);
  nlohmann::json out = nlohmann::json::array();
  for (const Fault& fault : faults_) {
    out.push_back(fault_json(fault));
  }
  return out;
}

void FaultTable::clear() {
  const std::lock_guard lock(mutex_);
  faults_.clear();
}

}  // namespace zenvaro::devservice
