#pragma once

#include <string>
#include <string_view>

#include "router.hpp"

#include "outcome.hpp"
#include "service.hpp"

namespace zenvaro::devservice {

// The code challenge of a hand-off request body:
// {"code_challenge": <43 characters>, "code_challenge_method": "S256"}.
[[nodiscard]] Outcome<std::string> read_handoff_request(std::string_view body);

// POST /v1/oauth/handoff (bearer) gives a one-time code; POST /auth/handoff
// trades the code and its verifier for the web session cookie.
void mount_handoff(Router& router, Service& service);

}  // namespace zenvaro::devservice
