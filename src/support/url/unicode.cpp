#include "support/url/unicode.hpp"

#include "support/encoding/utf8.hpp"

namespace zenvaro::url::unicode {

Decoded decode_utf8(std::string_view input) {
  // The Encoding Standard's decoder replaces each maximal subpart of an
  // ill-formed sequence by one U+FFFD, as the shared decoder reads it.
  Decoded result;
  result.code_points.reserve(input.size());
  while (!input.empty()) {
    const encoding::Utf8Step step = encoding::next_utf8(input);
    result.code_points.push_back(step.code_point);
    result.had_errors = result.had_errors || !step.valid;
    input.remove_prefix(step.length);
  }
  return result;
}

void append_utf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6U)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3FU)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12U)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6U) & 0x3FU)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3FU)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18U)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12U) & 0x3FU)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6U) & 0x3FU)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3FU)));
  }
}

std::string encode_utf8(std::u32string_view code_points) {
  std::string out;
  out.reserve(code_points.size());
  for (const char32_t code_point : code_points) {
    append_utf8(out, code_point);
  }
  return out;
}

std::string replace_invalid_utf8(std::string_view input) {
  if (is_ascii(input)) {
    return std::string(input);
  }
  Decoded decoded = decode_utf8(input);
  if (!decoded.had_errors) {
    return std::string(input);
  }
  return encode_utf8(decoded.code_points);
}

bool is_ascii(std::string_view input) {
  for (const char c : input) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      return false;
    }
  }
  return true;
}

}  // namespace zenvaro::url::unicode
