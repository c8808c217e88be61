#pragma once

// Hexadecimal form of bytes: two lower-case digits per byte.

#include <optional>
#include <string>
#include <string_view>

#include "support/encoding/bytes.hpp"

namespace zenvaro::encoding {

[[nodiscard]] std::string hex_encode(ByteView bytes);
// Accepts upper- and lower-case digits; anything else, or an odd length, fails.
[[nodiscard]] std::optional<Bytes> hex_decode(std::string_view text);

}  // namespace zenvaro::encoding
