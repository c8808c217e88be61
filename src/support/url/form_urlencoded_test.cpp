/*
 * Checks the form parser against the JSON cases and the serializer and lookup against literal
 * strings. The parser test collects its mismatches in a tally and reports them together, while the
 * round trip feeds serialized pairs back through the parser.
 */
#include "support/url/form_urlencoded.hpp"

#include <gtest/gtest.h>

#include "support/url/wpt_test_support.hpp"

namespace zenvaro::url {
namespace {

TEST(FormUrlencodedWpt, Parser) {
  const auto cases = wpt::load("urlencoded-parser.json");
  ASSERT_TRUE(cases.is_array()) << "tests/conformance/url/urlencoded-parser.json missing or not JSON";
  wpt::Tally tally("urlencoded-parser", {});
  for (const auto& test : cases) {
    const auto input_text = test["input"].get<std::string>();
    const wpt::ExactBuffer input(input_text);
    FormPairs expected;
    for (const auto& pair : test["output"]) {
      expected.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
    }
    const FormPairs actual = parse_form(input.view());
    std::string mismatch;
    if (actual != expected) {
      for (const auto& [name, value] : actual) {
        mismatch += "[" + name + "=" + value + "]";
      }
      // The prefix keeps the mismatch text non-empty even when the parser returned no pairs at
      // all.
      mismatch = "got " + mismatch;
    }
    tally.record(input_text, mismatch);
  }
  // Pins the number of cases, so a shortened data file cannot pass unnoticed.
  EXPECT_EQ(tally.total(), 35);
  const std::string problems = tally.finish();
  EXPECT_TRUE(problems.empty()) << problems;
}

TEST(FormUrlencoded, SerializesWithPlusForSpace) {
  EXPECT_EQ(serialize_form({}), "");
  // One empty pair still writes "=", which tells it apart from an empty list.
  EXPECT_EQ(serialize_form({{"", ""}}), "=");
  EXPECT_EQ(serialize_form({{"a b", "c&d=e"}, {"x", ""}}), "a+b=c%26d%3De&x=");
  // Only alphanumerics and *-._ stay as they are.
  EXPECT_EQ(serialize_form({{"k", "*-._~!'()+,/:;?@#%"}}), "k=*-._%7E%21%27%28%29%2B%2C%2F%3A%3B%3F%40%23%25");
  EXPECT_EQ(serialize_form({{"url", "https://zenvaro.test/sets?a=1#top"}}),
            "url=https%3A%2F%2Fzenvaro.test%2Fsets%3Fa%3D1%23top");
  EXPECT_EQ(serialize_form({{"name", "Caf\xC3\xA9"}}), "name=Caf%C3%A9");
  EXPECT_EQ(serialize_form({{"bad", "\xFF"}}), "bad=%EF%BF%BD");  // invalid UTF-8 becomes U+FFFD
}

TEST(FormUrlencoded, RoundTrips) {
  // The value "+%&=" holds the characters the format itself uses; each must be percent-encoded or
  // the parser would split or change it. The empty name survives because its piece still holds
  // "=".
  const FormPairs pairs = {{"url", "https://zenvaro.test/x?y=1&z=2#f"}, {"a b", "+%&="}, {"", "\xE2\x80\xA0"}};
  EXPECT_EQ(parse_form(serialize_form(pairs)), pairs);
}

TEST(FormUrlencoded, FirstValue) {
  const FormPairs pairs = parse_form("URL=upper&url=first&url=second&empty=");
  // Names compare by exact case, so "URL" and "url" are separate, and the earlier of the two "url"
  // pairs wins.
  EXPECT_EQ(first_form_value(pairs, "url"), "first");
  EXPECT_EQ(first_form_value(pairs, "URL"), "upper");
  EXPECT_EQ(first_form_value(pairs, "empty"), "");
  EXPECT_EQ(first_form_value(pairs, "missing"), std::nullopt);
  EXPECT_EQ(first_form_value(parse_form("url=https%3A%2F%2Fzenvaro.test%2Fa+b"), "url"), "https://zenvaro.test/a b");
}

}  // namespace
}  // namespace zenvaro::url
