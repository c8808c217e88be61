// The protocol, port and hash setters against the web-platform-tests data.

#include <gtest/gtest.h>

#include "support/url/url.hpp"
#include "support/url/wpt_test_support.hpp"

namespace zenvaro::url {
namespace {

void run_setter_cases(const std::string& attribute, void (Url::*setter)(std::string_view)) {
  const auto cases = wpt::load("setters_tests.json");
  ASSERT_TRUE(cases.is_object() && cases.contains(attribute)) << "tests/conformance/url/setters_tests.json";
  wpt::Tally tally("setters " + attribute, {});
  for (const auto& test : cases[attribute]) {
    const auto href = test["href"].get<std::string>();
    const auto new_value = test["new_value"].get<std::string>();
    const wpt::ExactBuffer href_buffer(href);
    const wpt::ExactBuffer value_buffer(new_value);
    auto url = parse(href_buffer.view());
    const std::string key = href + " <- " + new_value;
    if (!url) {
      tally.record(key, "href failed to parse");
      continue;
    }
    ((*url).*setter)(value_buffer.view());
    tally.record(key, wpt::mismatches(*url, test["expected"]));
  }
  const std::string problems = tally.finish();
  EXPECT_TRUE(problems.empty()) << problems;
}

TEST(UrlSettersWpt, Protocol) { run_setter_cases("protocol", &Url::set_protocol); }

TEST(UrlSettersWpt, Port) { run_setter_cases("port", &Url::set_port); }

TEST(UrlSettersWpt, Hash) { run_setter_cases("hash", &Url::set_hash); }

}  // namespace
}  // namespace zenvaro::url
