#pragma once

// Strict reading of JSON text (RFC 8259) for answers that must not be
// guessed at: the text is one value with nothing but whitespace around it,
// valid UTF-8, without a byte-order mark, and no object names a member twice
// (a general-purpose reader would silently keep the last one).

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

#include "support/json/decoded.hpp"

namespace zenvaro::json {

// Deeper nesting is refused so that readers and writers of the value can
// recurse without risk.
inline constexpr std::size_t max_nesting_depth = 512;

[[nodiscard]] Decoded<nlohmann::json> parse_strict_json(std::string_view text);

}  // namespace zenvaro::json
