/*
 * Checks the decoder at the edges of each sequence length and on ill-formed input, then the
 * trimming built on it. The helper steps_of decodes a whole string by repeated next_utf8 calls, so
 * a test sees how many bytes each fault consumes as well as the code points. Literals with a NUL
 * byte inside need the s suffix, because conversion from a plain literal would stop at the NUL.
 */
#include "support/encoding/utf8.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zenvaro::encoding {
namespace {

using namespace std::string_literals;

// Every step of decoding `bytes`, as (code point, length) pairs; an
// ill-formed sequence shows as U+FFFD.
std::vector<std::pair<char32_t, std::size_t>> steps_of(const std::string& bytes) {
  std::vector<std::pair<char32_t, std::size_t>> steps;
  std::string_view rest(bytes);
  while (!rest.empty()) {
    // An exact-size copy, so a read past the end is a sanitizer report.
    const std::string copy(rest);
    const Utf8Step step = next_utf8(copy);
    // Holds only while no input contains an encoded U+FFFD: EF BF BD is valid and decodes to the
    // same code point, so it belongs in the single-step test below, not here.
    EXPECT_EQ(step.valid, step.code_point != replacement_character) << bytes;
    steps.emplace_back(step.code_point, step.length);
    rest.remove_prefix(step.length);
  }
  return steps;
}

// The cases sit on both sides of each change of length and of the surrogate gap: 7F and 80, 7FF
// and 800, D7FF and E000, FFFF and 10000, with 10FFFF as the top.
TEST(Utf8, DecodesEachWellFormedLength) {
  const struct {
    std::string bytes;
    char32_t code_point;
  } cases[] = {
      {"\x00"s, 0x00},         {"A", 0x41},
      {"\x7F", 0x7F},          {"\xC2\x80", 0x80},
      {"\xDF\xBF", 0x7FF},     {"\xE0\xA0\x80", 0x800},
      {"\xED\x9F\xBF", 0xD7FF}, {"\xEE\x80\x80", 0xE000},
      {"\xEF\xBF\xBD", 0xFFFD}, {"\xEF\xBF\xBF", 0xFFFF},
      {"\xF0\x90\x80\x80", 0x10000}, {"\xF4\x8F\xBF\xBF", 0x10FFFF},
  };
  for (const auto& [bytes, code_point] : cases) {
    const Utf8Step step = next_utf8(bytes);
    EXPECT_TRUE(step.valid) << bytes.size();
    EXPECT_EQ(step.code_point, code_point);
    EXPECT_EQ(step.length, bytes.size());
  }
}

// Decoding resumes at the byte that was refused instead of skipping it. E2 C3 A9 gives a fault of
// length 1 and then U+00E9 of length 2. E0 80 A0 gives three faults, since 80 is below the A0 that
// E0 demands and both leftover bytes are then bare continuations.
TEST(Utf8, AnIllFormedSequenceIsReadAsItsMaximalSubpart) {
  constexpr char32_t bad = replacement_character;
  const struct {
    const char* why;
    std::string bytes;
    std::vector<std::pair<char32_t, std::size_t>> steps;
  } cases[] = {
      {"bare continuation bytes", "\x80\xBF", {{bad, 1}, {bad, 1}}},
      {"continuation after a whole character", "A\x80", {{'A', 1}, {bad, 1}}},
      {"truncated two-byte at the end", "\xC3", {{bad, 1}}},
      {"truncated three-byte at the end", "\xE2\x80", {{bad, 2}}},
      {"truncated four-byte at the end", "\xF0\x9F\x98", {{bad, 3}}},
      {"truncated by a new character", "\xE2\x80" "A", {{bad, 2}, {'A', 1}}},
      {"truncated by a new lead", "\xE2\xC3\xA9", {{bad, 1}, {0xE9, 2}}},
      // A scanner that only masks the bits would read U+2000 (a space) here.
      {"ASCII where a continuation belongs", "\xE2\x00\x80"s, {{bad, 1}, {0, 1}, {bad, 1}}},
      {"overlong two-byte (C0, C1)", "\xC0\xA0\xC1\xBF", {{bad, 1}, {bad, 1}, {bad, 1}, {bad, 1}}},
      {"overlong three-byte", "\xE0\x80\xA0", {{bad, 1}, {bad, 1}, {bad, 1}}},
      {"overlong four-byte", "\xF0\x80\x80\xA0", {{bad, 1}, {bad, 1}, {bad, 1}, {bad, 1}}},
      {"high surrogate", "\xED\xA0\x80", {{bad, 1}, {bad, 1}, {bad, 1}}},
      {"low surrogate", "\xED\xBF\xBF", {{bad, 1}, {bad, 1}, {bad, 1}}},
      {"past U+10FFFF", "\xF4\x90\x80\x80", {{bad, 1}, {bad, 1}, {bad, 1}, {bad, 1}}},
      {"no lead at all", "\xF5\xFE\xFF", {{bad, 1}, {bad, 1}, {bad, 1}}},
  };
  for (const auto& c : cases) EXPECT_EQ(steps_of(c.bytes), c.steps) << c.why;
}

// White space of several bytes has to go as a whole, while a faulty byte stops the trimming: "
// \x80" loses its space and keeps the 80.
TEST(Utf8, TrimsWhiteSpaceButNeverAnIllFormedSequence) {
  const struct {
    std::string text;
    std::string trimmed;
  } cases[] = {
      {"", ""},
      {" \t\n\r\v\f", ""},
      {"  Zenvaro  ", "Zenvaro"},
      {"\xC2\xA0\xE3\x80\x80Sets\xE2\x80\xA8\xC2\x85", "Sets"},
      {"a \xE2\x80\x83 b", "a \xE2\x80\x83 b"},
      {"\xE1\x9A\x80\xE2\x80\x8A\xE2\x80\xAF\xE2\x81\x9F", ""},
      // U+200B ZERO WIDTH SPACE is no White_Space.
      {"\xE2\x80\x8B", "\xE2\x80\x8B"},
      {"\xC3\xA9t\xC3\xA9 ", "\xC3\xA9t\xC3\xA9"},
      // Masked bits of these would read as U+2000, U+0020 and U+00A0.
      {" \xE2\x00\x80 "s, "\xE2\x00\x80"s},
      {"\xC0\xA0", "\xC0\xA0"},
      {"\xC2", "\xC2"},
      {" \x80", "\x80"},
  };
  for (const auto& [text, trimmed] : cases) EXPECT_EQ(trim_white_space(text), trimmed) << text;
}

}  // namespace
}  // namespace zenvaro::encoding
