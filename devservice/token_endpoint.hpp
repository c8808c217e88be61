#pragma once

#include <chrono>

#include "form.hpp"
#include "json_answer.hpp"
#include "oauth_grants.hpp"

namespace zenvaro::devservice {

// The token endpoint (RFC 6749 sections 4.1.3 and 6) for a form body.
[[nodiscard]] JsonAnswer answer_token_request(OAuthGrants& grants, const FormFields& form,
                                              std::chrono::seconds access_lifetime);

// The revocation endpoint (RFC 7009 section 2).
[[nodiscard]] JsonAnswer answer_revoke_request(OAuthGrants& grants, const FormFields& form);

}  // namespace zenvaro::devservice
