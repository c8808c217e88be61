/*
 * Turns decoded form fields into the JSON answers of the token and revocation endpoints. Each
 * request is checked for its client and its required fields here, and then handed to OAuthGrants,
 * which decides whether the code or token is good. Token results come back through one helper that
 * maps them to 200 or 400. Nothing is kept between requests.
 */
#include "token_endpoint.hpp"

#include "accounts.hpp"

namespace zenvaro::devservice {
namespace {

// RFC 6749 section 3.2: parameters must not be included more than once.
std::optional<std::string> repeated_parameter(const FormFields& form) {
  // Gives the first name in form order that occurs twice: a=1&b=2&b=3 yields "b".
  for (const auto& [name, value] : form) {
    if (count_of(form, name) > 1) {
      return name;
    }
  }
  return std::nullopt;
}

// An empty result means the client is accepted; otherwise it holds the finished refusal, 400 for a
// missing id and 401 for an unknown one.
std::optional<JsonAnswer> check_client(const FormFields& form) {
  const auto client = first_value(form, "client_id");
  if (!client) {
    return json_error(400, "invalid_request", "client_id is missing");
  }
  if (*client != windows_client_id) {
    return json_error(401, "invalid_client", "unknown client_id");
  }
  return std::nullopt;
}

JsonAnswer token_answer(Outcome<TokenPair, OAuthError> outcome) {
  // Whatever reason the grants give for refusing, the status is 400; the code and description tell
  // the cases apart.
  if (!outcome) {
    return json_error(400, outcome.error().code, outcome.error().description);
  }
  const TokenPair& pair = outcome.value();
  return {200,
          {{"access_token", pair.access_token},
           {"token_type", "Bearer"},
           {"expires_in", pair.expires_in},
           {"refresh_token", pair.refresh_token},
           {"user_id", pair.user_id}}};
}

}  // namespace

JsonAnswer answer_token_request(OAuthGrants& grants, const FormFields& form, std::chrono::seconds access_lifetime) {
  // Comes before any first_value call, which would otherwise settle for one of two conflicting
  // values.
  if (const auto name = repeated_parameter(form)) {
    return json_error(400, "invalid_request", *name + " is repeated");
  }
  if (auto refusal = check_client(form)) {
    return std::move(*refusal);
  }
  const auto grant_type = first_value(form, "grant_type");
  if (!grant_type) {
    return json_error(400, "invalid_request", "grant_type is missing");
  }
  if (*grant_type == "authorization_code") {
    const auto code = first_value(form, "code");
    const auto redirect_uri = first_value(form, "redirect_uri");
    const auto verifier = first_value(form, "code_verifier");
    // The verifier is required like the code itself, so a client cannot skip PKCE by leaving it
    // out.
    if (!code || !redirect_uri || !verifier) {
      return json_error(400, "invalid_request", "code, redirect_uri and code_verifier are required");
    }
    return token_answer(grants.redeem_code(*code, *redirect_uri, *verifier, access_lifetime));
  }
  if (*grant_type == "refresh_token") {
    const auto refresh_token = first_value(form, "refresh_token");
    if (!refresh_token) {
      return json_error(400, "invalid_request", "refresh_token is missing");
    }
    return token_answer(grants.refresh(*refresh_token, access_lifetime));
  }
  return json_error(400, "unsupported_grant_type", "grant_type " + *grant_type + " is not supported");
}

JsonAnswer answer_revoke_request(OAuthGrants& grants, const FormFields& form) {
  if (auto refusal = check_client(form)) {
    return std::move(*refusal);
  }
  const auto token = first_value(form, "token");
  if (!token) {
    return json_error(400, "invalid_request", "token is missing");
  }
  // The answer is 200 whether or not the token was known, as RFC 7009 asks, so callers learn
  // nothing about it. The body is an empty object rather than null.
  grants.revoke(*token);
  return {200, nlohmann::json::object()};
}

}  // namespace zenvaro::devservice
