// URL parsing and domain-to-ASCII against the web-platform-tests data.

#include <gtest/gtest.h>

#include "support/url/percent_encoding.hpp"
#include "support/url/url.hpp"
#include "support/url/wpt_test_support.hpp"

namespace zenvaro::url {
namespace {

// Each case ends in one tally record whose mismatch text is empty when the case passes, so one bad
// case does not stop the others. The known-failure list is empty here, which makes any mismatch a
// reported problem.
TEST(UrlWpt, UrlTestData) {
  const auto cases = wpt::load("urltestdata.json");
  ASSERT_TRUE(cases.is_array()) << "tests/conformance/url/urltestdata.json missing or not JSON";
  wpt::Tally tally("urltestdata", {});
  for (const auto& test : cases) {
    if (!test.is_object()) {
      continue;  // section comments
    }
    const auto input_text = test["input"].get<std::string>();
    const wpt::ExactBuffer input(input_text);
    std::optional<Url> base;
    if (test["base"].is_string()) {
      // This copy dies at the end of the block while base is used after it, so a parsed Url must
      // not point into its input.
      const wpt::ExactBuffer base_text(test["base"].get<std::string>());
      base = parse(base_text.view());
      if (!base) {
        // Recorded before moving on, so the case still counts towards the total.
        tally.record(input_text, "base failed to parse");
        continue;
      }
    }
    const auto url = parse(input.view(), base ? &*base : nullptr);
    const bool expect_failure = test.value("failure", false);
    std::string mismatch;
    if (expect_failure) {
      mismatch = url ? "parsed as " + url->href() + ", want failure" : "";
    } else {
      // Only the attributes the case names are compared; a case without "origin" says nothing
      // about it.
      mismatch = url ? wpt::mismatches(*url, test) : "failed to parse";
    }
    tally.record(input_text, mismatch);
  }
  // Section comments are not counted. A fixed total catches a data file that was cut short or
  // changed.
  EXPECT_EQ(tally.total(), 866);
  const std::string problems = tally.finish();
  EXPECT_TRUE(problems.empty()) << problems;
}

// Each case runs twice, as the WPT harness does: through domain to ASCII
// (after the host parser's percent-decoding) and as the host of
// "https://" + input + "/x".
TEST(UrlWpt, ToAscii) {
  const auto cases = wpt::load("toascii.json");
  ASSERT_TRUE(cases.is_array()) << "tests/conformance/url/toascii.json missing or not JSON";
  wpt::Tally tally("toascii", {
      {"x01234567890123456789012345678901234567890123456789012345678901\xE2\x80\xA0",
       "libidn2 refuses labels longer than 63 code points, and UTS #46 with VerifyDnsLength false allows them"},
  });
  for (const auto& test : cases) {
    if (!test.is_object()) {
      continue;
    }
    const auto input_text = test["input"].get<std::string>();
    // A null output means the domain must be refused. As an empty optional it compares equal to a
    // failed conversion.
    const std::optional<std::string> expected =
        test["output"].is_null() ? std::nullopt : std::optional(test["output"].get<std::string>());
    std::string mismatch;

    const wpt::ExactBuffer decoded(percent_decode(input_text));
    const auto ascii = domain_to_ascii(decoded.view());
    if (ascii != expected) {
      mismatch += "domain_to_ascii gave " + ascii.value_or("failure") + "; ";
    }

    // The input goes in undecoded here, since the URL parser does its own percent-decoding.
    const wpt::ExactBuffer whole("https://" + input_text + "/x");
    const auto url = parse(whole.view());
    if (!expected) {
      if (url) {
        mismatch += "parsed as " + url->href() + "; ";
      }
    } else if (!url) {
      mismatch += "URL failed to parse; ";
    } else {
      mismatch += wpt::mismatches(*url, {{"host", *expected},
                                         {"hostname", *expected},
                                         {"pathname", "/x"},
                                         {"href", "https://" + *expected + "/x"}});
    }
    // Both runs append to one mismatch, so a case counts once even if both fail.
    tally.record(input_text, mismatch);
  }
  EXPECT_EQ(tally.total(), 47);
  const std::string problems = tally.finish();
  EXPECT_TRUE(problems.empty()) << problems;
}

}  // namespace
}  // namespace zenvaro::url
