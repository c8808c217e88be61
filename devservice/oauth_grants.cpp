/*
 * Keeps codes, refresh tokens and access tokens in memory and ties them together by family number.
 * Redeeming a code opens a family, each refresh adds a pair to it, and revoking sets one flag that
 * later lookups consult, so the tokens themselves can stay in their tables. Public methods take
 * the mutex once; the _locked helpers expect it to be held, since std::mutex cannot be locked
 * twice by one thread.
 */
#include "oauth_grants.hpp"

#include "accounts.hpp"
#include "encoding.hpp"

namespace zenvaro::devservice {
namespace {

OAuthError invalid_grant(std::string description) { return {"invalid_grant", std::move(description)}; }

}  // namespace

OAuthGrants::OAuthGrants(Clock clock) : clock_(std::move(clock)) {}

// Old codes are dropped only here, ten lifetimes (600 seconds) after issue. Until then a replayed
// code still finds its record and can revoke its family; afterwards it is merely unknown.
std::string OAuthGrants::issue_code(CodeRequest request) {
  std::string code = random_token(32);
  const std::lock_guard lock(mutex_);
  const TimePoint now = clock_();
  // Expired codes can only ever fail; dropping them keeps the table small.
  std::erase_if(codes_, [&](const auto& entry) { return now - entry.second.issued > code_lifetime * 10; });
  codes_.emplace(code, CodeRecord{std::move(request), now, false, std::nullopt});
  return code;
}

Outcome<TokenPair, OAuthError> OAuthGrants::redeem_code(std::string_view code, std::string_view redirect_uri,
                                                       std::string_view code_verifier,
                                                       std::chrono::seconds access_lifetime) {
  const std::lock_guard lock(mutex_);
  const auto it = codes_.find(code);
  if (it == codes_.end()) {
    return fail(invalid_grant("unknown authorization code"));
  }
  CodeRecord& record = it->second;
  if (record.used) {
    // The family is empty when the first presentation failed a later check, and then there is
    // nothing to revoke.
    if (record.family) {
      revoke_family_locked(*record.family);
    }
    return fail(invalid_grant("authorization code was already used"));
  }
  // Any presentation uses the code up, so a wrong guess cannot be retried.
  record.used = true;
  // The limit is inclusive: at exactly 60 seconds the code still works.
  if (clock_() - record.issued > code_lifetime) {
    return fail(invalid_grant("authorization code has expired"));
  }
  if (record.request.redirect_uri != redirect_uri) {
    return fail(invalid_grant("redirect_uri does not match the authorization request"));
  }
  if (!is_unreserved_text(code_verifier, 43, 128) ||
      !constant_time_equal(pkce_s256(code_verifier), record.request.code_challenge)) {
    return fail(invalid_grant("code_verifier does not match the code_challenge"));
  }
  // Reached only after every check, so a refused attempt opens no family. The number is stored in
  // the code's record for a later replay to find.
  const std::uint64_t family = next_family_++;
  families_[family] = false;
  record.family = family;
  return issue_locked(family, access_lifetime);
}

Outcome<TokenPair, OAuthError> OAuthGrants::refresh(std::string_view refresh_token,
                                                   std::chrono::seconds access_lifetime) {
  const std::lock_guard lock(mutex_);
  const auto it = refresh_tokens_.find(refresh_token);
  if (it == refresh_tokens_.end()) {
    return fail(invalid_grant("unknown refresh token"));
  }
  RefreshRecord& record = it->second;
  if (record.rotated) {
    revoke_family_locked(record.family);
    return fail(invalid_grant("refresh token was already used"));
  }
  if (family_revoked_locked(record.family)) {
    return fail(invalid_grant("refresh token was revoked"));
  }
  // The old record stays, marked, because that is how reuse is recognised. Earlier access tokens
  // of the family run on until they expire.
  record.rotated = true;
  return issue_locked(record.family, access_lifetime);
}

// An access token is erased alone, and its family's refresh token keeps working.
void OAuthGrants::revoke(std::string_view token) {
  const std::lock_guard lock(mutex_);
  if (const auto r = refresh_tokens_.find(token); r != refresh_tokens_.end()) {
    revoke_family_locked(r->second.family);
  } else if (const auto a = access_tokens_.find(token); a != access_tokens_.end()) {
    access_tokens_.erase(a);
  }
}

std::optional<std::string> OAuthGrants::user_of_access_token(std::string_view token) const {
  const std::lock_guard lock(mutex_);
  const auto it = access_tokens_.find(token);
  // The expiry moment itself is already too late: a token issued for 60 seconds works at 59 but
  // not at 60.
  if (it == access_tokens_.end() || family_revoked_locked(it->second.family) || clock_() >= it->second.expires) {
    return std::nullopt;
  }
  return std::string(dev_user_id);
}

TokenPair OAuthGrants::issue_pair(std::chrono::seconds access_lifetime) {
  const std::lock_guard lock(mutex_);
  const std::uint64_t family = next_family_++;
  families_[family] = false;
  return issue_locked(family, access_lifetime);
}

// Setting the expiry to now is enough, as the lookup refuses a token from that moment on. Refresh
// tokens still work.
void OAuthGrants::expire_access_tokens() {
  const std::lock_guard lock(mutex_);
  const TimePoint now = clock_();
  for (auto& [token, record] : access_tokens_) {
    record.expires = now;
  }
}

// Unused codes are not touched; redeeming one later opens a new, unrevoked family.
void OAuthGrants::revoke_all() {
  const std::lock_guard lock(mutex_);
  for (auto& [family, revoked] : families_) {
    revoked = true;
  }
}

void OAuthGrants::clear() {
  const std::lock_guard lock(mutex_);
  codes_.clear();
  families_.clear();
  refresh_tokens_.clear();
  access_tokens_.clear();
}

// The caller must have entered the family in families_, or both new tokens would count as revoked.
TokenPair OAuthGrants::issue_locked(std::uint64_t family, std::chrono::seconds access_lifetime) {
  TokenPair pair{"zva_" + random_token(32), "zvr_" + random_token(32), access_lifetime.count(),
                 std::string(dev_user_id)};
  access_tokens_.emplace(pair.access_token, AccessRecord{family, clock_() + access_lifetime});
  refresh_tokens_.emplace(pair.refresh_token, RefreshRecord{family, false});
  return pair;
}

void OAuthGrants::revoke_family_locked(std::uint64_t family) { families_[family] = true; }

// A family without an entry counts as revoked.
bool OAuthGrants::family_revoked_locked(std::uint64_t family) const {
  const auto it = families_.find(family);
  return it == families_.end() || it->second;
}

}  // namespace zenvaro::devservice
