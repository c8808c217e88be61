#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "clock.hpp"
#include "outcome.hpp"

namespace zenvaro::devservice {

// What an approved authorization request binds its code to.
struct CodeRequest {
  std::string redirect_uri;
  std::string code_challenge;
};

struct TokenPair {
  std::string access_token;
  std::string refresh_token;
  std::int64_t expires_in = 0;
  std::string user_id;
};

// An error answer of the token endpoint (RFC 6749 section 5.2).
struct OAuthError {
  std::string code;
  std::string description;
};

// Authorization codes, refresh-token families and access tokens of the one
// development user. A family is everything that descends from one code; a
// replayed code or refresh token revokes its whole family (RFC 6749 section
// 4.1.2, RFC 6819 section 5.2.2.3).
class OAuthGrants {
 public:
  static constexpr std::chrono::seconds code_lifetime{60};

  explicit OAuthGrants(Clock clock);

  [[nodiscard]] std::string issue_code(CodeRequest request);

  // RFC 6749 section 4.1.3 with the PKCE check of RFC 7636 section 4.6.
  [[nodiscard]] Outcome<TokenPair, OAuthError> redeem_code(std::string_view code, std::string_view redirect_uri,
                                                           std::string_view code_verifier,
                                                           std::chrono::seconds access_lifetime);

  // RFC 6749 section 6, rotating the refresh token on every use.
  [[nodiscard]] Outcome<TokenPair, OAuthError> refresh(std::string_view refresh_token,
                                                      std::chrono::seconds access_lifetime);

  // RFC 7009: a refresh token takes its family's access tokens with it; unknown tokens are ignored.
  void revoke(std::string_view token);

  // The user an access token speaks for, while it is valid.
  [[nodiscard]] std::optional<std::string> user_of_access_token(std::string_view token) const;

  // A fresh family without a code, for tests that start signed in.
  [[nodiscard]] TokenPair issue_pair(std::chrono::seconds access_lifetime);

  void expire_access_tokens();
  void revoke_all();
  void clear();

 private:
  struct CodeRecord {
    CodeRequest request;
    TimePoint issued;
    bool used = false;
    std::optional<std::uint64_t> family;
  };
  struct RefreshRecord {
    std::uint64_t family = 0;
    bool rotated = false;
  };
  struct AccessRecord {
    std::uint64_t family = 0;
    TimePoint expires;
  };

  TokenPair issue_locked(std::uint64_t family, std::chrono::seconds access_lifetime);
  void revoke_family_locked(std::uint64_t family);
  bool family_revoked_locked(std::uint64_t family) const;

  Clock clock_;
  mutable std::mutex mutex_;
  std::uint64_t next_family_ = 1;
  std::map<std::string, CodeRecord, std::less<>> codes_;
  std::map<std::uint64_t, bool> families_;  // family -> revoked
  std::map<std::string, RefreshRecord, std::less<>> refresh_tokens_;
  std::map<std::string, AccessRecord, std::less<>> access_tokens_;
};

}  // namespace zenvaro::devservice
