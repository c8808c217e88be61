/*
 * Pins the exact bytes produced by the JSON writers. Tables cover string escaping, the replacement
 * of malformed UTF-8 and compact output; ordered_json values show where insertion order survives
 * and where sorting overrides it. Two tests use a second reference: parse_strict_json must read
 * compact output back to an equal value, and the library's dump(2) must agree with the pretty
 * layout.
 */
#include "support/json/write.hpp"

#include <string>

#include <gtest/gtest.h>

#include "support/json/strict_parse.hpp"

namespace zenvaro::json {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

TEST(WriteJsonString, EscapesExactlyTheFixedSet) {
  // A row can hold a NUL because text is a std::string: std::string("\0", 1) has one byte, while
  // the plain literal would give an empty string.
  const struct {
    std::string text;
    std::string written;
  } cases[] = {
      {"", R"("")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(C:\x)", R"("C:\\x")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\0", 1), R"("\u0000")"},
      {"\x01\x0b\x0e\x1f", R"("\u0001\u000b\u000e\u001f")"},  // lower-case hex
      {"/path/</script>", R"("/path/</script>")"},            // "/" is never escaped
      {"\x7f", "\"\x7f\""},                                    // DEL is not a control below U+0020
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
      {"\xE2\x80\xA8", "\"\xE2\x80\xA8\""},  // U+2028 unchanged
      {"'single'", R"("'single'")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(write_json_string(c.text), c.written) << c.text;
  }
}

TEST(WriteJsonString, ReplacesEachMaximalInvalidSubpart) {
  const std::string fffd = "\xEF\xBF\xBD";
  // The count of replacements depends on where a sequence stops being possible. E2 82 is a good
  // start of a three-byte form, so the two bytes yield one. After ED just 80 to BF's lower half,
  // 80 to 9F, may follow, so in ED A0 80 the first byte fails alone and the other two are stray:
  // three.
  const struct {
    const char* why;
    std::string text;
    std::string written;
  } cases[] = {
      {"stray continuation byte", "a\x80z", "\"a" + fffd + "z\""},
      {"byte never used in UTF-8", "\xFF", "\"" + fffd + "\""},
      {"truncated at the end", "a\xC3", "\"a" + fffd + "\""},
      {"truncated three-byte sequence, one replacement", "\xE2\x82z", "\"" + fffd + "z\""},
      {"truncated four-byte sequence, one replacement", "\xF0\x9F\x98", "\"" + fffd + "\""},
      {"overlong form, two replacements", "\xC0\xAF", "\"" + fffd + fffd + "\""},
      {"encoded surrogate, three replacements", "\xED\xA0\x80", "\"" + fffd + fffd + fffd + "\""},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "\"" + fffd + fffd + fffd + fffd + "\""},
      {"quote right after a broken sequence is still escaped", "\xC3\"", "\"" + fffd + "\\\"\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(write_json_string(c.text), c.written) << c.why;
  }
}

TEST(WriteCompactJson, WritesWithoutWhitespace) {
  // Members are given with b before a, but json keeps them by name, so a is written first. The
  // smallest 64-bit integer is spelled as a subtraction because 9223372036854775808 does not fit
  // long long. 2.0 keeps its fraction and so reads back as a float.
  const struct {
    json value;
    std::string written;
  } cases[] = {
      {json::object(), "{}"},
      {json::array(), "[]"},
      {json(nullptr), "null"},
      {json{{"b", json{1, "x", nullptr, true, false}}, {"a", json{{"c", -5}, {"d", 1.5}}}},
       R"({"a":{"c":-5,"d":1.5},"b":[1,"x",null,true,false]})"},
      {json{{"a1", "2024-05-01T10:00:00Z"}, {"q\"x", "line\nbreak"}},
       R"({"a1":"2024-05-01T10:00:00Z","q\"x":"line\nbreak"})"},
      {json(18446744073709551615ull), "18446744073709551615"},
      {json(-9223372036854775807ll - 1), "-9223372036854775808"},
      {json(0.1), "0.1"},
      {json(2.0), "2.0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(write_compact_json(c.value), c.written);
  }
}

TEST(WriteCompactJson, KeepsInsertionOrderOfOrderedValues) {
  ordered_json body;
  body["code_challenge"] = "abc";
  body["code_challenge_method"] = "S256";
  // The inner object has z before y, so a writer that sorted nested members would be caught.
  body["a"] = ordered_json::array({ordered_json{{"z", 1}, {"y", 2}}});
  EXPECT_EQ(write_compact_json(body), R"({"code_challenge":"abc","code_challenge_method":"S256","a":[{"z":1,"y":2}]})");
}

TEST(WriteCompactJson, ReadsBackToTheSameValue) {
  // Sends a control character, a backslash before "/" and a non-ASCII name through escaping and
  // back; 1e300 adds a float written with an exponent.
  const json value = {{"ids", {{"x-1", "t\x01\x7f"}, {"\xC3\xA9", "\\/"}}},
                      {"n", {0, -1, 1e300, 3.25}},
                      {"nested", {{"deeper", json::array({json::object(), json::array()})}}}};
  const auto parsed = parse_strict_json(write_compact_json(value));
  ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
  EXPECT_EQ(*parsed, value);
}

TEST(WriteSortedPrettyJson, SortsEveryLevelByBytesAndIndentsByTwo) {
  ordered_json detail;
  detail["serviceWorker"] = true;
  detail["PushManager"] = nullptr;
  ordered_json check;
  check["pass"] = true;
  check["name"] = "Web Push reported";
  check["detail"] = detail;
  ordered_json report;
  report["platform"] = "windows";
  report["ok"] = false;
  report["events"] = ordered_json::array();
  report["checks"] = ordered_json::array({check, 7});
  report["app"] = "1.0.0";
  report["\xC3\xA9"] = ordered_json::object();  // non-ASCII sorts after ASCII
  report["_"] = 1;
  report["Z"] = 2;

  // Byte order puts Z (5A) before _ (5F), then the lower-case letters (from 61), then C3, the
  // first byte of the last name. The members were inserted in another order, so the sort has to do
  // the work.
  EXPECT_EQ(write_sorted_pretty_json(report),
            "{\n"
            "  \"Z\": 2,\n"
            "  \"_\": 1,\n"
            "  \"app\": \"1.0.0\",\n"
            "  \"checks\": [\n"
            "    {\n"
            "      \"detail\": {\n"
            "        \"PushManager\": null,\n"
            "        \"serviceWorker\": true\n"
            "      },\n"
            "      \"name\": \"Web Push reported\",\n"
            "      \"pass\": true\n"
            "    },\n"
            "    7\n"
            "  ],\n"
            "  \"events\": [],\n"
            "  \"ok\": false,\n"
            "  \"platform\": \"windows\",\n"
            "  \"\xC3\xA9\": {}\n"
            "}");
}

TEST(WriteSortedPrettyJson, MatchesTheLibraryLayoutForSortedValues) {
  const json value = {{"a", {1, {{"b", "x\ty"}}, json::array(), json::object()}}, {"c", {{"d", nullptr}}}};
  // json stores members by name, so dump needs no sorting to match; an ordered_json would be
  // dumped in insertion order.
  EXPECT_EQ(write_sorted_pretty_json(value), value.dump(2));
}

TEST(WriteSortedPrettyJson, ScalarsStandAlone) {
  // At depth 0 a scalar gets no line break or indentation.
  EXPECT_EQ(write_sorted_pretty_json(json(true)), "true");
  EXPECT_EQ(write_sorted_pretty_json(json("a\"b")), R"("a\"b")");
  EXPECT_EQ(write_sorted_pretty_json(json::object()), "{}");
}

}  // namespace
}  // namespace zenvaro::json
