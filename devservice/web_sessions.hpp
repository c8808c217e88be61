#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "clock.hpp"
#include "outcome.hpp"

namespace zenvaro::devservice {

// The site's own sign-in: sessions behind the "zv_rt" cookie, and the one-time
// hand-off codes that let the desktop app sign its window in. A hand-off code
// is bound to a PKCE challenge (RFC 7636) and is used up by its first use.
class WebSessions {
 public:
  static constexpr std::chrono::seconds handoff_lifetime{60};

  explicit WebSessions(Clock clock);

  [[nodiscard]] std::string issue_handoff_code(std::string user_id, std::string code_challenge);

  // A new session for the code's user, or why the pair was refused.
  [[nodiscard]] Outcome<std::string> redeem_handoff(std::string_view code, std::string_view code_verifier);

  [[nodiscard]] std::string start_session(std::string user_id);
  [[nodiscard]] std::optional<std::string> user_of_session(std::string_view session) const;
  void end_session(std::string_view session);

  void clear();

 private:
  struct HandoffRecord {
    std::string user_id;
    std::string code_challenge;
    TimePoint issued;
  };

  Clock clock_;
  mutable std::mutex mutex_;
  std::map<std::string, HandoffRecord, std::less<>> handoff_codes_;
  std::map<std::string, std::string, std::less<>> sessions_;  // cookie value -> user
};

}  // namespace zenvaro::devservice
