#include "support/url/unicode.hpp"

namespace zenvaro::url::unicode {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

Decoded decode_utf8(std::string_view input) {
  // The Encoding Standard's UTF-8 decoder: a sequence is cut short at the
  // first byte outside the bounds allowed for its position, and that byte is
  // then read again as the start of a new sequence.
  Decoded result;
  result.code_points.reserve(input.size());
  char32_t code_point = 0;
  int bytes_needed = 0;
  int bytes_seen = 0;
  unsigned lower = 0x80;
  unsigned upper = 0xBF;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const auto byte = static_cast<unsigned char>(input[i]);
    if (bytes_needed == 0) {
      if (byte <= 0x7F) {
        result.code_points.push_back(byte);
      } else if (byte >= 0xC2 && byte <= 0xDF) {
        bytes_needed = 1;
        code_point = byte & 0x1FU;
      } else if (byte >= 0xE0 && byte <= 0xEF) {
        lower = byte == 0xE0 ? 0xA0 : 0x80;
        upper = byte == 0xED ? 0x9F : 0xBF;
        bytes_needed = 2;
        code_point = byte & 0xFU;
      } else if (byte >= 0xF0 && byte <= 0xF4) {
        lower = byte == 0xF0 ? 0x90 : 0x80;
        upper = byte == 0xF4 ? 0x8F : 0xBF;
        bytes_needed = 3;
        code_point = byte & 0x7U;
      } else {
        result.code_points.push_back(kReplacement);
        result.had_errors = true;
      }
      continue;
    }
    if (byte < lower || byte > upper) {
      code_point = 0;
      bytes_needed = 0;
      bytes_seen = 0;
      lower = 0x80;
      upper = 0xBF;
      result.code_points.push_back(kReplacement);
      result.had_errors = true;
      --i;
      continue;
    }
    lower = 0x80;
    upper = 0xBF;
    code_point = (code_point << 6U) | (byte & 0x3FU);
    if (++bytes_seen == bytes_needed) {
      result.code_points.push_back(code_point);
      code_point = 0;
      bytes_needed = 0;
      bytes_seen = 0;
    }
  }
  if (bytes_needed != 0) {
    result.code_points.push_back(kReplacement);
    result.had_errors = true;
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
