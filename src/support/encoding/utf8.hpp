#pragma once

// The one UTF-8 decoder of the program: well-formed sequences as Unicode's
// table 3-7 lists them (no overlong forms, no surrogates, nothing past
// U+10FFFF), and an ill-formed sequence read as its maximal subpart, the
// lead byte and the continuation bytes accepted before the fault, which is
// what the Encoding Standard's decoder replaces by one U+FFFD.

#include <cstddef>
#include <string_view>

namespace zenvaro::encoding {

inline constexpr char32_t replacement_character = 0xFFFD;

struct Utf8Step {
  char32_t code_point;  // U+FFFD for an ill-formed sequence
  std::size_t length;   // bytes read, at least 1
  bool valid;
};

// The sequence at the start of `bytes`, which must not be empty.
[[nodiscard]] Utf8Step next_utf8(std::string_view bytes);

// The Unicode White_Space property.
[[nodiscard]] bool is_white_space(char32_t code_point);

// `text` without the white space at either end; an ill-formed sequence is
// content, never white space.
[[nodiscard]] std::string_view trim_white_space(std::string_view text);

}  // namespace zenvaro::encoding
