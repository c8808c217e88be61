/*
 * Checks parsing, writing, precedence and equality of semantic versions on short literals.
 * Accepted texts must come back unchanged from to_string, and refused ones must give an empty
 * optional. Precedence is tested on an ascending chain, with separate cases for ASCII order and
 * for build metadata, which counts for equality but not for order.
 */
#include "support/semver/version.hpp"

#include <string>

#include <gtest/gtest.h>

namespace zenvaro::semver {
namespace {

// Reports a failed parse without stopping, since gtest's fatal assertions need a void function. A
// default Version then stands in, so the caller goes on with 0.0.0 instead of reading an empty
// optional.
Version must_parse(std::string_view text) {
  auto version = parse(text);
  EXPECT_TRUE(version.has_value()) << text;
  return version.value_or(Version{});
}

TEST(SemverParse, ReadsEveryPart) {
  // The hyphens in x-y and sha-5 must not split anything, and 007 must keep its zeros, as
  // identifiers are stored as text.
  const Version version = must_parse("1.20.300-rc.1.x-y+build.007.sha-5");
  EXPECT_EQ(version.major, 1u);
  EXPECT_EQ(version.minor, 20u);
  EXPECT_EQ(version.patch, 300u);
  EXPECT_EQ(version.pre_release, (std::vector<std::string>{"rc", "1", "x-y"}));
  EXPECT_EQ(version.build, (std::vector<std::string>{"build", "007", "sha-5"}));
}

TEST(SemverParse, AcceptsValidForms) {
  for (const char* text : {
           "0.0.0",
           "1.0.0",
           "18446744073709551615.0.0",  // largest 64-bit number
           "1.0.0-0",
           "1.0.0-0a",      // alphanumeric, so a leading zero is fine
           "1.0.0--",       // "-" alone is an alphanumeric identifier
           "1.0.0-rc-1",    // hyphens inside pre-release identifiers
           "1.0.0+001",     // leading zeros allowed in build metadata
           "1.0.0-a+b-c",
           "1.0.0-99999999999999999999999",  // numeric identifiers have no size limit
       }) {
    const auto version = parse(text);
    ASSERT_TRUE(version.has_value()) << text;
    // Comparing the text also catches versions that parse but lose something, such as the zeros of
    // +001.
    EXPECT_EQ(to_string(*version), text);
  }
}

TEST(SemverParse, RefusesInvalidForms) {
  for (const char* text : {
           "",
           "1",
           "1.0",
           "1.0.0.0",
           "v1.0.0",  // a prefix is the caller's business
           " 1.0.0",
           "1.0.0 ",
           "01.0.0",
           "1.01.0",
           "1.0.00",
           "-1.0.0",
           "1.0.x",
           "1..0",
           "18446744073709551616.0.0",  // past 64 bits
           "1.0.0-",
           "1.0.0+",
           "1.0.0-a..b",
           "1.0.0-a.",
           "1.0.0-01",  // numeric pre-release identifier with a leading zero
           "1.0.0+a+b",
           "1.0.0-\xCE\xB1",
           "1.0.0-a_b",
           "1.0.0+a..b",
           "+1.0.0",
       }) {
    // Rows such as "-1.0.0" and "+1.0.0" have well-formed identifiers after the sign and fail
    // because the core in front of it is empty.
    EXPECT_EQ(parse(text), std::nullopt) << text;
  }
}

TEST(SemverPrecedence, FollowsTheRulesOfSection11) {
  // Each version is lower than the next; this is the chain of section 11 plus
  // numeric comparison and core-number cases.
  const char* chain[] = {
      "0.9.9",
      "1.0.0-0",
      "1.0.0-2",
      "1.0.0-10",  // numerically, not as text
      "1.0.0-99999999999999999999",
      "1.0.0-alpha",
      "1.0.0-alpha.1",
      "1.0.0-alpha.beta",
      "1.0.0-beta",
      "1.0.0-beta.2",
      "1.0.0-beta.11",
      "1.0.0-rc.1",
      "1.0.0",
      "1.0.1",
      "1.2.0",
      "1.10.0",
      "2.0.0",
      "10.0.0",
  };
  for (std::size_t i = 0; i < std::size(chain); ++i) {
    // Runs over all ordered pairs, not just neighbours, so it also checks that swapping the sides
    // reverses the result and that a version is equivalent to itself.
    for (std::size_t j = 0; j < std::size(chain); ++j) {
      const auto order = compare_precedence(must_parse(chain[i]), must_parse(chain[j]));
      EXPECT_EQ(order, i <=> j) << chain[i] << " vs " << chain[j];
    }
  }
}

TEST(SemverPrecedence, AlphanumericIdentifiersCompareInAsciiOrder) {
  EXPECT_EQ(compare_precedence(must_parse("1.0.0-Beta"), must_parse("1.0.0-alpha")), std::weak_ordering::less);
  // The second character decides: the hyphen (2D) sorts before the digit 1 (31).
  EXPECT_EQ(compare_precedence(must_parse("1.0.0-a-b"), must_parse("1.0.0-a1")), std::weak_ordering::less);
  // The letter makes 1a alphanumeric, which ranks above a numeric identifier.
  EXPECT_EQ(compare_precedence(must_parse("1.0.0-1a"), must_parse("1.0.0-1")), std::weak_ordering::greater);
}

TEST(SemverPrecedence, IgnoresBuildMetadataButEqualityDoesNot) {
  const Version plain = must_parse("1.0.0");
  const Version built = must_parse("1.0.0+20240501");
  const Version other_build = must_parse("1.0.0+20240502");
  EXPECT_EQ(compare_precedence(plain, built), std::weak_ordering::equivalent);
  EXPECT_EQ(compare_precedence(built, other_build), std::weak_ordering::equivalent);
  EXPECT_NE(plain, built);
  EXPECT_NE(built, other_build);
  EXPECT_EQ(built, must_parse("1.0.0+20240501"));
  EXPECT_NE(must_parse("1.0.0-rc.1"), must_parse("1.0.0-rc.2"));
  EXPECT_NE(must_parse("1.0.0"), must_parse("1.0.1"));
}

}  // namespace
}  // namespace zenvaro::semver
