#pragma once

// Base64 (RFC 4648 section 4, with "=" padding) and base64url (section 5,
// without padding). Decoding is strict: no whitespace, no characters of the
// other alphabet, padding exactly as the variant requires, and unused bits of
// the last character zero, so every text decodes in at most one way.

#include <optional>
#include <string>
#include <string_view>

#include "support/encoding/bytes.hpp"

namespace zenvaro::encoding {

[[nodiscard]] std::string base64_encode(ByteView bytes);
[[nodiscard]] std::optional<Bytes> base64_decode(std::string_view text);

[[nodiscard]] std::string base64url_encode(ByteView bytes);
[[nodiscard]] std::optional<Bytes> base64url_decode(std::string_view text);

}  // namespace zenvaro::encoding
