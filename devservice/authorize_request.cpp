#include "authorize_request.hpp"

#include "accounts.hpp"
#include "encoding.hpp"

namespace zenvaro::devservice {
namespace {

constexpr std::string_view callback_prefix = "http://127.0.0.1:";
constexpr std::string_view callback_path = "/oauth/callback";

bool is_port(std::string_view digits) {
  if (digits.empty() || digits.size() > 5 || digits.front() == '0') {
    return false;
  }
  long value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') {
      return false;
    }
    value = value * 10 + (c - '0');
  }
  return value <= 65535;
}

bool single(const FormFields& params, std::string_view name) { return count_of(params, name) <= 1; }

}  // namespace

bool is_loopback_callback(std::string_view uri) {
  if (!uri.starts_with(callback_prefix) || !uri.ends_with(callback_path) ||
      uri.size() < callback_prefix.size() + callback_path.size()) {
    return false;
  }
  return is_port(uri.substr(callback_prefix.size(), uri.size() - callback_prefix.size() - callback_path.size()));
}

std::string callback_address(std::string_view redirect_uri, const FormFields& params) {
  return std::string(redirect_uri) + "?" + serialize_form(params);
}

Outcome<AuthorizeRequest, AuthorizeRefusal> read_authorize_request(const FormFields& params) {
  const auto client = first_value(params, "client_id");
  if (!client || !single(params, "client_id")) {
    return fail(AuthorizeRefusal{"invalid_request", "client_id is missing or repeated", {}, {}});
  }
  if (*client != windows_client_id) {
    return fail(AuthorizeRefusal{"invalid_client", "unknown client_id", {}, {}});
  }
  const auto redirect_uri = first_value(params, "redirect_uri");
  if (!redirect_uri || !single(params, "redirect_uri") || !is_loopback_callback(*redirect_uri)) {
    return fail(AuthorizeRefusal{"invalid_request",
                                 "redirect_uri must be http://127.0.0.1:<port>/oauth/callback", {}, {}});
  }

  AuthorizeRequest request{*redirect_uri, {}, first_value(params, "state"), first_value(params, "provider")};
  const auto refuse = [&](std::string error, std::string description) {
    return fail(AuthorizeRefusal{std::move(error), std::move(description), request.redirect_uri, request.state});
  };
  for (const std::string_view name :
       {"response_type", "code_challenge", "code_challenge_method", "state", "provider"}) {
    if (!single(params, name)) {
      return refuse("invalid_request", std::string(name) + " is repeated");
    }
  }
  if (first_value(params, "response_type") != "code") {
    return refuse("unsupported_response_type", "response_type must be code");
  }
  const auto challenge = first_value(params, "code_challenge");
  if (!challenge || challenge->size() != 43 || !is_unreserved_text(*challenge, 43, 43)) {
    return refuse("invalid_request", "code_challenge must be 43 characters of base64url");
  }
  if (first_value(params, "code_challenge_method") != "S256") {
    return refuse("invalid_request", "code_challenge_method must be S256");
  }
  if (request.provider && *request.provider != "apple" && *request.provider != "google") {
    return refuse("invalid_request", "provider must be apple or google");
  }
  request.code_challenge = *challenge;
  return request;
}

}  // namespace zenvaro::devservice
