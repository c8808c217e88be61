#pragma once

// Random tokens for OAuth state and PKCE (RFC 7636).

#include <cstddef>
#include <string>
#include <string_view>

namespace zenvaro::encoding {

// `byte_count` bytes from the system's cryptographic random generator, in
// base64url without padding: 32 bytes give 43 characters, 24 give 32.
[[nodiscard]] std::string random_token(std::size_t byte_count);

// The S256 code challenge of RFC 7636 section 4.2: base64url without padding
// of the SHA-256 of the verifier's bytes (43 characters).
[[nodiscard]] std::string pkce_challenge(std::string_view verifier);

}  // namespace zenvaro::encoding
