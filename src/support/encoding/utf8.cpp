/*
 * Decodes one UTF-8 sequence per call, and trims text by walking it with that decoder from front
 * to back. The lead byte fixes the length and the range allowed for the second byte; refusing bad
 * leads and bad second bytes is enough, so the finished code point needs no check. Each step has a
 * length of at least 1, which is what makes the trimming loop end.
 */
#include "support/encoding/utf8.hpp"

#include <cstdint>

namespace zenvaro::encoding {

Utf8Step next_utf8(std::string_view bytes) {
  const auto lead = static_cast<std::uint8_t>(bytes[0]);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t length = 0;
  char32_t code_point = 0;
  std::uint8_t second_low = 0x80;
  std::uint8_t second_high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0Fu;
    second_low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
    second_high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07u;
    second_low = lead == 0xF0 ? 0x90 : 0x80;
    second_high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
  } else {
    // A bare continuation byte, an overlong lead (C0, C1) or no lead at all.
    return {replacement_character, 1, false};
  }
  for (std::size_t index = 1; index < length; ++index) {
    // The index equals the bytes accepted so far, so E2 80 at the end of the input gives length 2.
    if (index >= bytes.size()) return {replacement_character, index, false};
    const auto byte = static_cast<std::uint8_t>(bytes[index]);
    const std::uint8_t low = index == 1 ? second_low : 0x80;
    const std::uint8_t high = index == 1 ? second_high : 0xBF;
    if (byte < low || byte > high) return {replacement_character, index, false};
    // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 0x29 = 0xE9.
    code_point = (code_point << 6) | (byte & 0x3Fu);
  }
  return {code_point, length, true};
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = text.size();
  std::size_t end = 0;
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Step step = next_utf8(text.substr(at));
    if (!step.valid || !is_white_space(step.code_point)) {
      if (begin == text.size()) begin = at;
      // Moves on with each content step, so inner white space stays: " a b " ends with begin 1 and
      // end 4.
      end = at + step.length;
    }
    at += step.length;
  }
  return begin == text.size() ? text.substr(0, 0) : text.substr(begin, end - begin);
}

}  // namespace zenvaro::encoding
