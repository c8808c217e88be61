#pragma once

// Punycode (RFC 3492) for single IDNA labels, without the "xn--" prefix.

#include <optional>
#include <string>
#include <string_view>

namespace zenvaro::url::punycode {

[[nodiscard]] std::optional<std::string> encode(std::u32string_view input);
[[nodiscard]] std::optional<std::u32string> decode(std::string_view input);

}  // namespace zenvaro::url::punycode
