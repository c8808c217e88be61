#include "support/url/ipv4.hpp"

#include <array>

#include "support/url/checkers.hpp"

namespace zenvaro::url::ipv4 {

namespace {

// Anything above this fails every range check, so larger values need not be exact.
constexpr std::uint64_t kSaturated = std::uint64_t{1} << 40U;

// The IPv4 number parser: "0x"/"0X" selects hexadecimal, a leading "0" octal.
std::optional<std::uint64_t> parse_number(std::string_view input) {
  if (input.empty()) {
    return std::nullopt;
  }
  unsigned radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (const char c : input) {
    const int digit = checkers::hex_value(c);
    if (digit < 0 || static_cast<unsigned>(digit) >= radix) {
      return std::nullopt;
    }
    if (value < kSaturated) {
      value = value * radix + static_cast<unsigned>(digit);
    }
  }
  return value;
}

// The last part, ignoring one trailing empty part ("1.2.3.4.").
std::string_view last_part(std::string_view domain) {
  if (!domain.empty() && domain.back() == '.') {
    domain.remove_suffix(1);
  }
  const auto dot = domain.rfind('.');
  return dot == std::string_view::npos ? domain : domain.substr(dot + 1);
}

}  // namespace

bool ends_in_a_number(std::string_view domain) {
  if (domain.empty() || domain == ".") {
    return false;
  }
  const std::string_view last = last_part(domain);
  if (last.empty()) {
    return false;
  }
  bool all_digits = true;
  for (const char c : last) {
    all_digits = all_digits && checkers::is_ascii_digit(c);
  }
  return all_digits || parse_number(last).has_value();
}

std::optional<std::uint32_t> parse(std::string_view input) {
  // Step 2: a trailing "." is allowed once (a validation error only).
  if (!input.empty() && input.back() == '.' && input.size() > 1) {
    input.remove_suffix(1);
  }
  std::array<std::uint64_t, 4> numbers{};
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    const auto dot = input.find('.', start);
    const std::string_view part = input.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (count == numbers.size()) {
      return std::nullopt;  // more than four parts
    }
    const auto number = parse_number(part);
    if (!number) {
      return std::nullopt;
    }
    numbers[count++] = *number;
    if (dot == std::string_view::npos) {
      break;
    }
    start = dot + 1;
  }
  // Every part but the last is one byte; the last fills the rest.
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) {
      return std::nullopt;
    }
  }
  const std::uint64_t last = numbers[count - 1];
  if (last >= (std::uint64_t{1} << (8 * (5 - count)))) {
    return std::nullopt;
  }
  std::uint64_t address = last;
  for (std::size_t i = 0; i + 1 < count; ++i) {
    address += numbers[i] << (8 * (3 - i));
  }
  return static_cast<std::uint32_t>(address);
}

std::string serialize(std::uint32_t address) {
  std::string out;
  out.reserve(15);
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.append(std::to_string((address >> static_cast<unsigned>(shift)) & 0xFFU));
    if (shift != 0) {
      out.push_back('.');
    }
  }
  return out;
}

}  // namespace zenvaro::url::ipv4
