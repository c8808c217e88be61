#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "form.hpp"
#include "outcome.hpp"

namespace zenvaro::devservice {

// A valid authorization request (RFC 6749 section 4.1.1 with RFC 7636 section 4.3).
struct AuthorizeRequest {
  std::string redirect_uri;
  std::string code_challenge;
  std::optional<std::string> state;
  std::optional<std::string> provider;
};

// Why a request was refused. Without a trustworthy client and redirect URI the
// refusal is shown to the person; otherwise it goes back to the client
// (RFC 6749 section 4.1.2.1).
struct AuthorizeRefusal {
  std::string error;
  std::string description;
  std::optional<std::string> redirect_uri;
  std::optional<std::string> state;
};

[[nodiscard]] Outcome<AuthorizeRequest, AuthorizeRefusal> read_authorize_request(const FormFields& params);

// Only the loopback form a native client listens on (RFC 8252 section 7.3):
// "http://127.0.0.1:" + port 1..65535 + "/oauth/callback", nothing more.
[[nodiscard]] bool is_loopback_callback(std::string_view uri);

// The redirect URI with the answer's parameters appended as its query.
[[nodiscard]] std::string callback_address(std::string_view redirect_uri, const FormFields& params);

}  // namespace zenvaro::devservice
