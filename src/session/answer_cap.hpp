#pragma once

// How much of an answer the client takes, by what the answer is. The figures
// are far above what the service sends (a token answer is well under 4 KiB,
// an alert about 300 bytes) and low enough that no answer swells the
// program: an answer past its cap is read no further, and refused as one
// that cannot be decoded.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zenvaro::session {

enum class AnswerKind {
  token,         // token, refresh and revocation answers; the authorization-endpoint probe
  handoff,       // the hand-off's one-time code
  alert_list,    // the user's price alerts
  alert_events,  // one alert's events
};

[[nodiscard]] std::size_t answer_cap(AnswerKind kind);

// An answer's body, kept up to its cap and not a byte past it.
class CappedBody {
 public:
  explicit CappedBody(std::size_t cap) : cap_(cap) {}

  // False, keeping nothing more, once the body would pass the cap.
  [[nodiscard]] bool append(std::string_view data);
  // False when a declared Content-Length already passes the cap; otherwise
  // makes room for it.
  [[nodiscard]] bool expect(std::uint64_t declared_length);
  [[nodiscard]] bool over_cap() const { return over_cap_; }
  [[nodiscard]] std::string take() { return std::move(body_); }

 private:
  std::size_t cap_;
  std::string body_;
  bool over_cap_ = false;
};

}  // namespace zenvaro::session
