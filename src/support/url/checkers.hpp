#pragma once

// Code point classes of the URL Standard, on UTF-8 bytes. Every byte of a
// multi-byte sequence is >= 0x80, so no ASCII class ever matches inside one.

#include <string_view>

namespace zenvaro::url::checkers {

[[nodiscard]] constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
[[nodiscard]] constexpr bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
[[nodiscard]] constexpr bool is_ascii_alphanumeric(char c) { return is_ascii_alpha(c) || is_ascii_digit(c); }
[[nodiscard]] constexpr bool is_ascii_hex_digit(char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
[[nodiscard]] constexpr char to_ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
[[nodiscard]] constexpr bool is_c0_control(char c) { return static_cast<unsigned char>(c) <= 0x1F; }
[[nodiscard]] constexpr bool is_c0_control_or_space(char c) { return is_c0_control(c) || c == ' '; }
[[nodiscard]] constexpr bool is_ascii_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }

[[nodiscard]] constexpr int hex_value(char c) {
  if (is_ascii_digit(c)) {
    return c - '0';
  }
  const char lower = to_ascii_lower(c);
  return (lower >= 'a' && lower <= 'f') ? lower - 'a' + 10 : -1;
}

// U+0000 NULL, TAB, LF, CR, SPACE, #, /, :, <, >, ?, @, [, \, ], ^ and |.
[[nodiscard]] constexpr bool is_forbidden_host_code_point(char c) {
  switch (c) {
    case '\0': case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':':
    case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

// A forbidden host code point, a C0 control, % or U+007F DELETE.
[[nodiscard]] constexpr bool is_forbidden_domain_code_point(char c) {
  return is_forbidden_host_code_point(c) || is_c0_control(c) || c == '%' || c == '\x7F';
}

[[nodiscard]] constexpr bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

[[nodiscard]] constexpr bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && s[1] == ':';
}

// A Windows drive letter followed by the end, /, \, ? or #.
[[nodiscard]] constexpr bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) {
    return false;
  }
  if (s.size() == 2) {
    return true;
  }
  const char third = s[2];
  return third == '/' || third == '\\' || third == '?' || third == '#';
}

[[nodiscard]] constexpr bool equals_ascii_case_insensitive(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (to_ascii_lower(a[i]) != to_ascii_lower(b[i])) {
      return false;
    }
  }
  return true;
}

// "." or "%2e", ASCII case-insensitive.
[[nodiscard]] constexpr bool is_single_dot_segment(std::string_view s) {
  return s == "." || equals_ascii_case_insensitive(s, "%2e");
}

// "..", ".%2e", "%2e." or "%2e%2e", ASCII case-insensitive.
[[nodiscard]] constexpr bool is_double_dot_segment(std::string_view s) {
  return s == ".." || equals_ascii_case_insensitive(s, ".%2e") || equals_ascii_case_insensitive(s, "%2e.") ||
         equals_ascii_case_insensitive(s, "%2e%2e");
}

}  // namespace zenvaro::url::checkers
