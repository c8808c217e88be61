#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zenvaro::devservice {

// RFC 4648 section 4, with padding.
[[nodiscard]] std::string base64_encode(std::string_view bytes);
// RFC 4648 section 4; padding optional, white space refused.
[[nodiscard]] std::optional<std::string> base64_decode(std::string_view text);
// RFC 4648 section 5, without padding.
[[nodiscard]] std::string base64url_encode(std::string_view bytes);

[[nodiscard]] std::string sha256(std::string_view bytes);

// RFC 7636 section 4.2, method S256.
[[nodiscard]] std::string pkce_s256(std::string_view verifier);

// True when text is min..max characters of the unreserved set of RFC 3986
// (letters, digits, "-", ".", "_", "~"), the alphabet of PKCE verifiers.
[[nodiscard]] bool is_unreserved_text(std::string_view text, std::size_t min, std::size_t max);

// base64url of `bytes` random bytes from OpenSSL's generator.
[[nodiscard]] std::string random_token(std::size_t bytes);

// Comparison whose time does not depend on where the texts differ.
[[nodiscard]] bool constant_time_equal(std::string_view a, std::string_view b);

[[nodiscard]] std::string html_escape(std::string_view text);

}  // namespace zenvaro::devservice
