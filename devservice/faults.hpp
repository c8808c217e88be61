#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "outcome.hpp"

namespace zenvaro::devservice {

// A planned misbehaviour of the service for requests to one path: wait, and
// then either answer with a fixed status and body or carry on normally.
struct Fault {
  std::string path;                   // exact path, or a prefix when it ends in "*"
  std::optional<std::string> method;  // any method when absent
  int status = 0;                     // 0: only the delay, then the normal answer
  int delay_ms = 0;
  std::string body;
  std::string content_type = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;  // extra answer headers (a Location, say)
  std::optional<int> times;  // persistent when absent
  // How the answer's body goes out: at once, this many bytes a second, or
  // never (the status and headers only, then silence until the longest delay).
  int trickle_bytes_per_s = 0;
  bool stall = false;
  // Sent in chunks without a Content-Length, so the client learns the size
  // only as the bytes come.
  bool chunked = false;
  // When set, the body is a gzip stream that inflates to this many zero bytes.
  std::uint64_t gzip_inflates_to = 0;
  // When set, the body (a JSON object) gains the member "padding": a text of
  // this many "x".
  std::uint64_t pad_bytes = 0;
};

inline constexpr int max_fault_delay_ms = 120000;
inline constexpr std::uint64_t max_fault_pad_bytes = std::uint64_t{1} << 30;
inline constexpr std::uint64_t max_fault_inflated_bytes = std::uint64_t{16} << 30;

[[nodiscard]] Outcome<Fault> parse_fault(const nlohmann::json& input);
[[nodiscard]] nlohmann::json fault_json(const Fault& fault);
[[nodiscard]] bool fault_matches(const Fault& fault, std::string_view method, std::string_view path);

// The newest matching fault wins; a counted fault is used up by its last match.
class FaultTable {
 public:
  void add(Fault fault);
  [[nodiscard]] std::optional<Fault> take(std::string_view method, std::string_view path);
  [[nodiscard]] nlohmann::json list() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Fault> faults_;
};

}  // namespace zenvaro::devservice
