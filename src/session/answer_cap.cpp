#include "session/answer_cap.hpp"

#include <utility>

namespace zenvaro::session {

std::size_t answer_cap(AnswerKind kind) {
  constexpr std::size_t kib = 1024;
  switch (kind) {
    case AnswerKind::token:
    case AnswerKind::handoff:
      return 64 * kib;
    case AnswerKind::alert_list:
      // Some 14,000 alerts.
      return 4 * kib * kib;
    case AnswerKind::alert_events:
      return kib * kib;
  }
  return 64 * kib;
}

bool CappedBody::append(std::string_view data) {
  if (over_cap_ || data.size() > cap_ - body_.size()) {
    over_cap_ = true;
    // What was read is of no use any more: give its memory back at once.
    std::string().swap(body_);
    return false;
  }
  body_.append(data);
  return true;
}

bool CappedBody::expect(std::uint64_t declared_length) {
  if (declared_length > cap_) {
    over_cap_ = true;
    return false;
  }
  body_.reserve(static_cast<std::size_t>(declared_length));
  return true;
}

}  // namespace zenvaro::session
