/*
 * Exercises parse_strict_json with short texts and checks either the value it yields or the
 * message in its error. Two tables hold accepted and refused inputs; the other tests pin error
 * wording, the nesting limit and agreement with json::parse. Value and error are alternatives, so
 * a test establishes which is present before reading it.
 */
#include "support/json/strict_parse.hpp"

#include <string>

#include <gtest/gtest.h>

namespace zenvaro::json {
namespace {

using nlohmann::json;

struct AcceptedCase {
  const char* why;
  std::string text;
  // In the library's initializer lists a list of pairs led by strings becomes an object, and other
  // lists become arrays: {{"a", 1}} against {1, 2}.
  json expected;
};

TEST(ParseStrictJson, AcceptsWellFormedValues) {
  const AcceptedCase cases[] = {
      {"object", R"({"a":1,"b":"x"})", json{{"a", 1}, {"b", "x"}}},
      {"whitespace around the value", " \t\r\n[1, 2]\n ", json{1, 2}},
      {"scalars of every kind", R"([null,true,false,-3,0,1.5,"s"])", json{nullptr, true, false, -3, 0, 1.5, "s"}},
      {"same name in separate objects", R"({"a":{"id":1},"b":{"id":2}})",
       json{{"a", {{"id", 1}}}, {"b", {{"id", 2}}}}},
      {"same name in sibling array elements", R"([{"id":1},{"id":2}])", json{{{"id", 1}}, {{"id", 2}}}},
      {"escaped NUL stays in the string", R"("a\u0000b")", json(std::string("a\0b", 3))},
      {"surrogate pair escape becomes UTF-8", R"("\ud83d\ude00")", json("\xF0\x9F\x98\x80")},
      {"raw non-ASCII", "\"\xC3\xA9\xE2\x82\xAC\"", json("\xC3\xA9\xE2\x82\xAC")},
      {"empty name", R"({"":1})", json{{"", 1}}},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_strict_json(c.text);
    // The streamed part runs only when the assertion fails, so error() is not read after a
    // successful parse.
    ASSERT_TRUE(parsed.has_value()) << c.why << ": " << parsed.error().message;
    EXPECT_EQ(*parsed, c.expected) << c.why;
  }
}

TEST(ParseStrictJson, RejectsWhatAStrictReaderMustNotGuess) {
  // Repeated names are placed to catch shortcuts: with another member between them, after a nested
  // object has closed, and inside an array element. The byte rows are malformed UTF-8, such as C0
  // AF, a two-byte form of "/" (U+002F).
  const struct {
    const char* why;
    std::string text;
  } cases[] = {
      {"repeated member at the top", R"({"a":1,"a":2})"},
      {"repeated member after others", R"({"a":1,"b":{},"a":1})"},
      {"repeated member deep inside an array", R"({"items":[{"id":"1"},{"id":"2","x":0,"id":"3"}]})"},
      {"repeated member whose first value was an object", R"({"a":{"b":1},"a":2})"},
      {"trailing text", R"({"a":1} x)"},
      {"second value", R"({}{})"},
      {"trailing comma in object", R"({"a":1,})"},
      {"trailing comma in array", "[1,]"},
      {"empty text", ""},
      {"whitespace only", " \n"},
      {"byte-order mark", "\xEF\xBB\xBF{}"},
      {"invalid UTF-8 byte in a string", "\"\xFF\""},
      {"overlong UTF-8 form", "\"\xC0\xAF\""},
      {"UTF-8 encoded surrogate", "\"\xED\xA0\x80\""},
      {"truncated UTF-8 sequence", "\"\xE2\x82\""},
      {"lone surrogate escape", R"("\ud800")"},
      {"raw control character in a string", "\"a\tb\""},
      {"leading zero", "01"},
      {"NaN literal", "NaN"},
      {"comment", "// note\n{}"},
      {"single quotes", "'a'"},
      {"bare word", "undefined"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_strict_json(c.text);
    EXPECT_FALSE(parsed.has_value()) << c.why;
    // EXPECT_FALSE does not stop the test, so a wrongly accepted row reaches this point without an
    // error.
    if (!parsed) {
      EXPECT_FALSE(parsed.error().message.empty()) << c.why;
    }
  }
}

TEST(ParseStrictJson, NamesTheRepeatedMember) {
  const auto parsed = parse_strict_json(R"({"items":[{"last_fired_at":"a","last_fired_at":"b"}]})");
  ASSERT_FALSE(parsed.has_value());
  EXPECT_EQ(parsed.error().message, "duplicate object member \"last_fired_at\"");
}

TEST(ParseStrictJson, DescribesSyntaxErrorsWithoutTheLibraryPrefixOrRawBytes) {
  // The brackets and the digit take columns 1 to 3 and the space column 4, so the stray byte FF is
  // reported at column 5.
  const auto parsed = parse_strict_json("[1] \xFF");
  ASSERT_FALSE(parsed.has_value());
  EXPECT_TRUE(parsed.error().message.starts_with("parse error at line 1, column 5")) << parsed.error().message;
  EXPECT_EQ(parsed.error().message.find('\xFF'), std::string::npos);
}

TEST(ParseStrictJson, LimitsNestingDepth) {
  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // Tests both sides of the limit: max_nesting_depth levels pass and one more fails.
  EXPECT_TRUE(parse_strict_json(nested(max_nesting_depth)).has_value());
  const auto too_deep = parse_strict_json(nested(max_nesting_depth + 1));
  ASSERT_FALSE(too_deep.has_value());
  EXPECT_EQ(too_deep.error().message, "nesting deeper than 512 levels");
}

TEST(ParseStrictJson, BuildsTheSameValueAsTheLibraryReader) {
  // The two long integers are the largest unsigned and the smallest signed 64-bit values; a reader
  // that went through double would turn the first into 18446744073709551616.
  const std::string text = R"({"items":[{"id":"a1","card_id":{"k":[1,2,{"z":null}]},"active":true},)"
                           R"({"id":"b2","last_fired_at":"2024-05-01T10:00:00Z","card_name":null}],)"
                           R"("count":18446744073709551615,"neg":-9223372036854775808,"f":-0.25e-3})";
  const auto parsed = parse_strict_json(text);
  ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
  EXPECT_EQ(*parsed, json::parse(text));
}

}  // namespace
}  // namespace zenvaro::json
