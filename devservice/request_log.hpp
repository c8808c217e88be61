#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace zenvaro::devservice {

struct LoggedRequest {
  std::string time;  // RFC 3339
  std::string method;
  std::string path;   // percent-decoded, as routed
  std::string query;  // raw, without "?"
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string remote_addr;
  // The client's port: requests with the same address and port came over one connection.
  int remote_port = 0;
};

// Every request the site side received, oldest first, so tests can see what
// the client really sent (user agent, bearer token, form fields).
class RequestLog {
 public:
  static constexpr std::size_t capacity = 5000;
  static constexpr std::size_t max_body = 65536;

  void add(LoggedRequest request);
  // Entries whose path equals `path` (or begins with it when it ends in "*"), or all.
  [[nodiscard]] nlohmann::json to_json(const std::optional<std::string>& path) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::uint64_t next_seq_ = 1;
  std::deque<std::pair<std::uint64_t, LoggedRequest>> entries_;
};

}  // namespace zenvaro::devservice
