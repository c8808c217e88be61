#pragma once

// Semantic versions as defined by Semantic Versioning 2.0.0 (semver.org).
// Parsing is strict: no "v" prefix,
// no surrounding whitespace, no leading zeros in numeric identifiers.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zenvaro::semver {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers after "-"
  std::vector<std::string> build;        // dot-separated identifiers after "+"

  // Equal in every part, build metadata included. Ordering is a separate
  // function because precedence ignores build metadata.
  friend bool operator==(const Version&, const Version&) = default;
};

[[nodiscard]] std::optional<Version> parse(std::string_view text);

// Precedence (section 11): major, minor and patch numerically; a version with
// a pre-release is lower than the same version without; pre-release
// identifiers compared left to right, numeric ones numerically and below
// alphanumeric ones, which compare in ASCII order; a shorter list of equal
// identifiers is lower. Build metadata does not count, hence weak ordering.
[[nodiscard]] std::weak_ordering compare_precedence(const Version& a, const Version& b);

// The canonical text, which parses back to an equal version.
[[nodiscard]] std::string to_string(const Version& version);

}  // namespace zenvaro::semver
