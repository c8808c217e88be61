#pragma once

// The token endpoint's answer to a code exchange or a refresh, and the
// lifetime the client gives the access token it carries.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "session/api_result.hpp"
#include "session/http_answer.hpp"
#include "support/json/decoded.hpp"
#include "support/url/form_urlencoded.hpp"

namespace zenvaro::session {

// The OAuth client identifier sent with every authorization, token and
// revocation request.
inline constexpr std::string_view oauth_client_id = "zenvaro-windows";

// The form field that names this client.
[[nodiscard]] inline url::FormPairs::value_type client_id_field() {
  return {"client_id", std::string(oauth_client_id)};
}

struct TokenPair {
  std::string access_token;
  std::string refresh_token;
  std::uint64_t expires_in = 0;  // seconds

  friend bool operator==(const TokenPair&, const TokenPair&) = default;
};

// Requires access_token, refresh_token (strings) and expires_in (a whole
// number >= 0); user_id may be a string or null; other members are ignored.
[[nodiscard]] json::Decoded<TokenPair> decode_token_pair(const nlohmann::json& value);

// The outcome of a token request: its transport error, error_from_answer of
// a non-success answer, or the strictly decoded pair ("error decoding
// response body" when the body is not one).
[[nodiscard]] ApiResult<TokenPair> token_pair_from(const ApiResult<HttpAnswer>& outcome);

// Lifetimes past this count as this: longer than any run of the program,
// and small enough that adding it to any clock's reading stays in range.
inline constexpr std::uint64_t longest_token_lifetime = 365ULL * 24 * 60 * 60;

// When an access token given `expires_in` seconds stops being used: a minute
// early, but never sooner than 10 seconds from `now` nor later than a year.
template <typename TimePoint>
[[nodiscard]] TimePoint token_expiry(TimePoint now, std::uint64_t expires_in) {
  const std::uint64_t early = expires_in > 60 ? expires_in - 60 : 0;
  const std::uint64_t lifetime = std::clamp<std::uint64_t>(early, 10, longest_token_lifetime);
  return now + std::chrono::seconds(static_cast<std::chrono::seconds::rep>(lifetime));
}

}  // namespace zenvaro::session
