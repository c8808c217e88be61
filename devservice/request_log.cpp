/*
 * Keeps a bounded, numbered history of requests and renders it as JSON on demand. add appends at
 * the back and drops the oldest entry past the capacity, while to_json walks from the front and
 * filters by path. One mutex covers the queue and the counter, so entries can be added while
 * another thread reads the log.
 */
#include "request_log.hpp"

namespace zenvaro::devservice {
namespace {

bool path_selected(const std::optional<std::string>& filter, std::string_view path) {
  if (!filter) {
    return true;
  }
  if (filter->ends_with('*')) {
    return path.starts_with(std::string_view(*filter).substr(0, filter->size() - 1));
  }
  return path == *filter;
}

// Header names are case-insensitive; the log spells them in lower case.
std::string lower_case(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

}  // namespace

void RequestLog::add(LoggedRequest request) {
  if (request.body.size() > max_body) {
    request.body.resize(max_body);
  }
  const std::lock_guard lock(mutex_);
  entries_.emplace_back(next_seq_++, std::move(request));
  // Each call adds one entry, so removing one is enough to restore the bound.
  if (entries_.size() > capacity) {
    entries_.pop_front();
  }
}

nlohmann::json RequestLog::to_json(const std::optional<std::string>& path) const {
  const std::lock_guard lock(mutex_);
  nlohmann::json out = nlohmann::json::array();
  for (const auto& [seq, entry] : entries_) {
    if (!path_selected(path, entry.path)) {
      continue;
    }
    nlohmann::json headers = nlohmann::json::object();
    for (const auto& [name, value] : entry.headers) {
      // Indexing creates a null slot for a name first seen. A repeat finds a text there and is
      // joined to it, so "Accept: a" and "accept: b" become "a, b" under "accept".
      auto& slot = headers[lower_case(name)];
      slot = slot.is_string() ? nlohmann::json(slot.get<std::string>() + ", " + value) : nlohmann::json(value);
    }
    out.push_back({{"seq", seq},
                   {"time", entry.time},
                   {"method", entry.method},
                   {"path", entry.path},
                   {"query", entry.query},
                   {"headers", std::move(headers)},
                   {"body", entry.body},
                   {"remote_addr", entry.remote_addr},
                   {"remote_port", entry.remote_port}});
  }
  return out;
}

// The counter is left alone, so sequence numbers keep rising after a clear and are not reused.
void RequestLog::clear() {
  const std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace zenvaro::devservice
