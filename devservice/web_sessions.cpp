/*
 * Keeps one-use sign-in codes and web sessions in two maps guarded by one mutex. A code is issued
 * for a user together with a PKCE challenge, and redeeming it with the matching verifier starts a
 * session for that user. The session token then leads back to the user until it is ended or
 * everything is cleared. Codes expire by the given clock; sessions have no time limit here.
 */
#include "web_sessions.hpp"

#include "encoding.hpp"

namespace zenvaro::devservice {

WebSessions::WebSessions(Clock clock) : clock_(std::move(clock)) {}

std::string WebSessions::issue_handoff_code(std::string user_id, std::string code_challenge) {
  std::string code = random_token(24);
  const std::lock_guard lock(mutex_);
  const TimePoint now = clock_();
  // Old codes are swept out at each issue, so those nobody redeems do not pile up.
  std::erase_if(handoff_codes_, [&](const auto& entry) { return now - entry.second.issued > handoff_lifetime; });
  handoff_codes_.emplace(code, HandoffRecord{std::move(user_id), std::move(code_challenge), now});
  return code;
}

Outcome<std::string> WebSessions::redeem_handoff(std::string_view code, std::string_view code_verifier) {
  HandoffRecord record;
  {
    // The lock covers just the lookup and removal, and is released before start_session takes the
    // same mutex.
    const std::lock_guard lock(mutex_);
    const auto it = handoff_codes_.find(code);
    if (it == handoff_codes_.end()) {
      return fail(std::string("unknown or already used sign-in code"));
    }
    // Taken out before checking, so each code gets exactly one attempt.
    record = std::move(it->second);
    handoff_codes_.erase(it);
  }
  // The sweep runs only when a code is issued, so an expired one may still be found here. An age
  // exactly equal to the lifetime is accepted.
  if (clock_() - record.issued > handoff_lifetime) {
    return fail(std::string("sign-in code has expired"));
  }
  // The verifier must have 43 to 128 unreserved characters, as PKCE demands, before it is hashed
  // and compared with the stored challenge.
  if (!is_unreserved_text(code_verifier, 43, 128) ||
      !constant_time_equal(pkce_s256(code_verifier), record.code_challenge)) {
    return fail(std::string("code_verifier does not match"));
  }
  return start_session(std::move(record.user_id));
}

std::string WebSessions::start_session(std::string user_id) {
  std::string session = random_token(32);
  const std::lock_guard lock(mutex_);
  sessions_.emplace(session, std::move(user_id));
  return session;
}

std::optional<std::string> WebSessions::user_of_session(std::string_view session) const {
  const std::lock_guard lock(mutex_);
  const auto it = sessions_.find(session);
  if (it == sessions_.end()) {
    return std::nullopt;
  }
  // Returns a copy made under the lock, since the entry may be erased as soon as the lock is
  // released.
  return it->second;
}

void WebSessions::end_session(std::string_view session) {
  const std::lock_guard lock(mutex_);
  // Ending an unknown or already ended session does nothing.
  if (const auto it = sessions_.find(session); it != sessions_.end()) {
    sessions_.erase(it);
  }
}

void WebSessions::clear() {
  // One lock spans both maps, so no other call sees the codes gone and the sessions still there.
  const std::lock_guard lock(mutex_);
  handoff_codes_.clear();
  sessions_.clear();
}

}  // namespace zenvaro::devservice
