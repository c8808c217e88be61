/*
 * Reads, orders and writes semantic versions. parse peels the text from the right: build metadata
 * after "+", then the pre-release after "-", then three numbers, and a part that breaks the
 * grammar makes the whole result empty. compare_precedence and to_string rely on what parse
 * guarantees, namely non-empty identifiers and no leading zeros in numeric pre-release ones; a
 * Version filled in by hand has to keep to that.
 */
#include "support/semver/version.hpp"

#include <algorithm>
#include <limits>
#include <tuple>

namespace zenvaro::semver {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_character(char c) {
  return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

// True for empty text as well, so the callers that read raw input test for emptiness first.
bool all_digits(std::string_view text) { return std::all_of(text.begin(), text.end(), is_digit); }

// <numeric identifier>: "0", or digits without a leading zero.
bool is_numeric_identifier(std::string_view text) {
  return !text.empty() && all_digits(text) && (text.size() == 1 || text.front() != '0');
}

std::optional<std::uint64_t> parse_number(std::string_view text) {
  if (!is_numeric_identifier(text)) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (const char c : text) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, since unsigned arithmetic would wrap silently. With value
    // 1844674407370955161 a final 5 gives the largest 64-bit number and passes; for a final 6 the
    // bound drops to 1844674407370955160 and the number is refused.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
      return std::nullopt;
    }
    value = value * 10 + digit;
  }
  return value;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto end = text.find(separator);
    // Without a further separator, end is npos and substr takes the rest. The result therefore has
    // at least one part, and "a." yields "a" and an empty part, which parsing refuses. The parts
    // are views into the caller's characters and own nothing.
    parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos) {
      return parts;
    }
    text.remove_prefix(end + 1);
  }
}

// Identifiers are non-empty runs of [0-9A-Za-z-]; pre-release ones that are
// all digits must also be numeric identifiers (no leading zero), build ones
// need not.
std::optional<std::vector<std::string>> parse_identifiers(std::string_view text, bool numeric_rule) {
  std::vector<std::string> identifiers;
  for (const std::string_view identifier : split(text, '.')) {
    if (identifier.empty() || !std::all_of(identifier.begin(), identifier.end(), is_identifier_character)) {
      return std::nullopt;
    }
    if (numeric_rule && all_digits(identifier) && !is_numeric_identifier(identifier)) {
      return std::nullopt;
    }
    identifiers.emplace_back(identifier);
  }
  return identifiers;
}

std::weak_ordering compare_identifiers(const std::string& a, const std::string& b) {
  const bool a_numeric = all_digits(a);
  const bool b_numeric = all_digits(b);
  if (a_numeric && b_numeric) {
    // Without leading zeros the longer number is the larger; this also
    // orders numbers too large for any integer type.
    if (a.size() != b.size()) {
      return a.size() <=> b.size();
    }
    // At equal length, character order is numeric order, as with 10 and 11.
    return a.compare(b) <=> 0;
  }
  if (a_numeric != b_numeric) {
    return a_numeric ? std::weak_ordering::less : std::weak_ordering::greater;
  }
  return a.compare(b) <=> 0;
}

std::string join(const std::vector<std::string>& identifiers) {
  std::string text;
  for (const auto& identifier : identifiers) {
    // Tells the first identifier from later ones, which works because identifiers are not empty.
    if (!text.empty()) {
      text.push_back('.');
    }
    text += identifier;
  }
  return text;
}

}  // namespace

std::optional<Version> parse(std::string_view text) {
  Version version;
  // Build metadata is cut off first because it may hold hyphens: in 1.0.0+a-b the "-" must not
  // start a pre-release. A second "+" stays in the build text and is refused there, as it is not
  // an identifier character.
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    auto build = parse_identifiers(text.substr(plus + 1), false);
    if (!build) {
      return std::nullopt;
    }
    version.build = std::move(*build);
    text = text.substr(0, plus);
  }
  // The first "-" ends the core: numbers hold no "-", identifiers may.
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    auto pre_release = parse_identifiers(text.substr(dash + 1), true);
    if (!pre_release) {
      return std::nullopt;
    }
    version.pre_release = std::move(*pre_release);
    text = text.substr(0, dash);
  }
  const auto core = split(text, '.');
  // Also refuses texts that begin with "-" or "+", whose core is empty and splits into one part.
  if (core.size() != 3) {
    return std::nullopt;
  }
  const auto major = parse_number(core[0]);
  const auto minor = parse_number(core[1]);
  const auto patch = parse_number(core[2]);
  if (!major || !minor || !patch) {
    return std::nullopt;
  }
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

std::weak_ordering compare_precedence(const Version& a, const Version& b) {
  if (const auto order = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch); order != 0) {
    return order;
  }
  // false ranks below true, so 1.0.0-rc.1 against 1.0.0 becomes false <=> true, which is less. Two
  // absent lists compare equal.
  if (a.pre_release.empty() || b.pre_release.empty()) {
    // Only an absent pre-release ranks above a present one.
    return a.pre_release.empty() <=> b.pre_release.empty();
  }
  // 1.0.0-alpha and 1.0.0-alpha.1 share one equal identifier, so the lengths 1 and 2 decide and
  // the first is lower.
  const std::size_t shared = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t index = 0; index < shared; ++index) {
    if (const auto order = compare_identifiers(a.pre_release[index], b.pre_release[index]); order != 0) {
      return order;
    }
  }
  return a.pre_release.size() <=> b.pre_release.size();
}

std::string to_string(const Version& version) {
  std::string text =
      std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.patch);
  if (!version.pre_release.empty()) {
    text += "-" + join(version.pre_release);
  }
  if (!version.build.empty()) {
    text += "+" + join(version.build);
  }
  return text;
}

}  // namespace zenvaro::semver
