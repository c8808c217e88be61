#pragma once

// UTF-8 decoding and encoding as the Encoding Standard defines them.

#include <string>
#include <string_view>

namespace zenvaro::url::unicode {

struct Decoded {
  std::u32string code_points;
  bool had_errors = false;  // some bytes were not valid UTF-8
};

// "UTF-8 decode without BOM": each invalid sequence becomes U+FFFD.
[[nodiscard]] Decoded decode_utf8(std::string_view input);

void append_utf8(std::string& out, char32_t code_point);
[[nodiscard]] std::string encode_utf8(std::u32string_view code_points);

// The input with every invalid sequence replaced by U+FFFD (the input
// itself when it is valid UTF-8).
[[nodiscard]] std::string replace_invalid_utf8(std::string_view input);

[[nodiscard]] bool is_ascii(std::string_view input);

}  // namespace zenvaro::url::unicode
