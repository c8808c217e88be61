/*
 * Runs the reader through small record decoders first and directly in the later tests. The helper
 * decode_text parses with parse_strict_json and hands the value to a decoder, which reads member
 * by member and lets finish choose between the record and the first fault. The two fault tables
 * compare whole messages, so a change of wording or of the order of reads breaks them. Tests that
 * build a reader themselves keep the parsed value in a named variable, because the reader points
 * into it.
 */
#include "support/json/object_reader.hpp"

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/json/strict_parse.hpp"

namespace zenvaro::json {
namespace {

using nlohmann::json;

// Records shaped like the service's answers, decoded the way callers will.
struct Tokens {
  std::string access_token;
  std::string refresh_token;
  std::uint64_t expires_in = 0;
  std::optional<std::string> user_id;
};

// The order of the reads decides which fault is reported when several members are wrong.
Decoded<Tokens> decode_tokens(const json& value) {
  ObjectReader reader(value);
  Tokens tokens;
  tokens.access_token = reader.required_string("access_token");
  tokens.refresh_token = reader.required_string("refresh_token");
  tokens.expires_in = reader.required_whole_number("expires_in");
  tokens.user_id = reader.string_or_null("user_id");
  // After a failed read the record holds default values; finish drops it and returns the fault
  // instead, so they never reach the caller.
  return reader.finish(std::move(tokens));
}

struct Alert {
  std::string id;
  std::optional<std::string> last_fired_at;
  bool active = false;
};

Decoded<Alert> decode_alert(const json& value) {
  ObjectReader reader(value);
  Alert alert;
  alert.id = reader.required_string("id");
  alert.last_fired_at = reader.string_or_null("last_fired_at");
  // Absent means false. A null or a string also gives false at this point, but it has recorded a
  // fault, so finish returns the error and not an inactive alert.
  alert.active = reader.optional_bool("active").value_or(false);
  return reader.finish(std::move(alert));
}

// Each element gets a reader of its own inside decode_alert. If that one fails, required_array
// copies its message into this reader with the position in front.
Decoded<std::vector<Alert>> decode_alert_list(const json& value) {
  ObjectReader reader(value);
  auto items = reader.required_array("items", decode_alert);
  return reader.finish(std::move(items));
}

// T can't be deduced from the arguments, so callers name it; a parse fault and a decoding fault
// then come back in the same Decoded<T>.
template <typename T, typename Decode>
Decoded<T> decode_text(const std::string& text, Decode decode) {
  auto parsed = parse_strict_json(text);
  if (!parsed) {
    return parsed.error();
  }
  // The parsed value dies when this function returns. The records own their strings, so the result
  // does not refer into it.
  return decode(*parsed);
}

TEST(ObjectReader, DecodesARecordAndIgnoresUnknownMembers) {
  // The decoder never reads "scope", so its presence must not count as a fault.
  const auto tokens = decode_text<Tokens>(
      R"({"access_token":"at","refresh_token":"rt","expires_in":3600,"user_id":"u1","scope":"x"})", decode_tokens);
  ASSERT_TRUE(tokens.has_value()) << tokens.error().message;
  EXPECT_EQ(tokens->access_token, "at");
  EXPECT_EQ(tokens->refresh_token, "rt");
  EXPECT_EQ(tokens->expires_in, 3600u);
  EXPECT_EQ(tokens->user_id, "u1");
}

TEST(ObjectReader, StringOrNullTreatsAbsentAndNullAlike) {
  for (const char* text : {R"({"access_token":"a","refresh_token":"r","expires_in":1})",
                           R"({"access_token":"a","refresh_token":"r","expires_in":1,"user_id":null})"}) {
    const auto tokens = decode_text<Tokens>(text, decode_tokens);
    ASSERT_TRUE(tokens.has_value()) << text;
    EXPECT_EQ(tokens->user_id, std::nullopt) << text;
  }
}

// The outcome depends on how the number is stored, not on its mathematical value.
// 18446744073709551615 is 2^64 - 1 and still fits an unsigned integer; one more is kept as
// floating point and refused, like 3600.0 and 1e3. A "-0" is a signed zero and is accepted, while
// "-1" is signed and refused.
TEST(ObjectReader, WholeNumbers) {
  const struct {
    const char* written;
    std::optional<std::uint64_t> expected;  // nothing: refused
  } cases[] = {
      {"0", 0},
      {"-0", 0},
      {"70", 70},
      {"18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
      {"-1", std::nullopt},
      {"1.5", std::nullopt},
      {"3600.0", std::nullopt},  // integral value, but written with a fraction
      {"1e3", std::nullopt},
      {"18446744073709551616", std::nullopt},  // past 64 bits
      {"\"3600\"", std::nullopt},
      {"true", std::nullopt},
      {"null", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::string text =
        std::string(R"({"access_token":"a","refresh_token":"r","expires_in":)") + c.written + "}";
    const auto tokens = decode_text<Tokens>(text, decode_tokens);
    // Has to stop the test on a mismatch, because the branches below read either the record or the
    // error and only one of them exists.
    ASSERT_EQ(tokens.has_value(), c.expected.has_value()) << c.written;
    if (c.expected) {
      EXPECT_EQ(tokens->expires_in, *c.expected) << c.written;
    } else {
      // Looks for the member's name alone, since the refused cases end in different messages:
      // negative, fractional or of the wrong type.
      EXPECT_NE(tokens.error().message.find("`expires_in`"), std::string::npos) << tokens.error().message;
    }
  }
}

// A text that is no object fails in the constructor, so its message names no member, and the four
// reads that follow leave it in place.
TEST(ObjectReader, ReportsTheFirstFault) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {R"({"refresh_token":"r","expires_in":1})", "missing field `access_token`"},
      {R"({"access_token":7,"refresh_token":"r","expires_in":1})",
       "invalid type for `access_token`: number, expected a string"},
      {R"({"access_token":null,"refresh_token":"r","expires_in":1})",
       "invalid type for `access_token`: null, expected a string"},
      {R"({"access_token":"a","refresh_token":"r","expires_in":-5})",
       "invalid value for `expires_in`: -5, expected a non-negative whole number"},
      {R"({"access_token":"a","refresh_token":"r","expires_in":1,"user_id":5})",
       "invalid type for `user_id`: number, expected a string or null"},
      // Both members are wrong; the first one read is reported.
      {R"({"refresh_token":"r","expires_in":"x"})", "missing field `access_token`"},
      {R"([])", "invalid type: array, expected an object"},
      {R"("tokens")", "invalid type: string, expected an object"},
  };
  for (const auto& c : cases) {
    const auto tokens = decode_text<Tokens>(c.text, decode_tokens);
    ASSERT_FALSE(tokens.has_value()) << c.text;
    EXPECT_EQ(tokens.error().message, c.message) << c.text;
  }
}

// The three elements cover a full alert with an extra nested member, one with a null time and no
// flag, and one with nothing but its id.
TEST(ObjectReader, DecodesArraysOfRecords) {
  const auto alerts = decode_text<std::vector<Alert>>(
      R"({"items":[{"id":"a","last_fired_at":"t1","active":true,"card_id":{"any":[1]}},)"
      R"({"id":"b","last_fired_at":null},{"id":"c"}]})",
      decode_alert_list);
  ASSERT_TRUE(alerts.has_value()) << alerts.error().message;
  ASSERT_EQ(alerts->size(), 3u);
  EXPECT_EQ((*alerts)[0].id, "a");
  EXPECT_EQ((*alerts)[0].last_fired_at, "t1");
  EXPECT_TRUE((*alerts)[0].active);
  EXPECT_EQ((*alerts)[1].last_fired_at, std::nullopt);
  EXPECT_FALSE((*alerts)[2].active);

  // An empty array is a valid list without records, unlike an absent or null "items", which is a
  // fault.
  const auto empty = decode_text<std::vector<Alert>>(R"({"items":[]})", decode_alert_list);
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
}

// Faults of the array itself carry no position; faults inside an element start with it, counted
// from zero. In the last case element 0 decodes well, but the 7 at index 1 makes the whole list
// fail.
TEST(ObjectReader, ArrayFaultsNameTheElement) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {R"({})", "missing field `items`"},
      {R"({"items":null})", "invalid type for `items`: null, expected an array"},
      {R"({"items":{"id":"a"}})", "invalid type for `items`: object, expected an array"},
      {R"({"items":[{"id":"a"},{"last_fired_at":"t"}]})", "items[1]: missing field `id`"},
      {R"({"items":[{"id":"a","active":null}]})", "items[0]: invalid type for `active`: null, expected a boolean"},
      {R"({"items":[{"id":"a","active":"true"}]})",
       "items[0]: invalid type for `active`: string, expected a boolean"},
      {R"({"items":[{"id":"a"},7]})", "items[1]: invalid type: number, expected an object"},
  };
  for (const auto& c : cases) {
    const auto alerts = decode_text<std::vector<Alert>>(c.text, decode_alert_list);
    ASSERT_FALSE(alerts.has_value()) << c.text;
    EXPECT_EQ(alerts.error().message, c.message) << c.text;
  }
}

// The braces build a MemberName with "name" as the second accepted spelling. Messages use the
// first spelling, even when neither was sent, and sending both is refused instead of preferring
// one.
TEST(ObjectReader, AlternativeMemberName) {
  const auto read_version = [](const char* text) {
    const json value = json::parse(text);
    ObjectReader reader(value);
    auto version = reader.required_string({"version", "name"});
    return reader.finish(std::move(version));
  };
  EXPECT_EQ(*read_version(R"({"version":"1.2.3"})"), "1.2.3");
  EXPECT_EQ(*read_version(R"({"name":"1.2.4"})"), "1.2.4");
  EXPECT_EQ(read_version(R"({"version":"1.2.3","name":"1.2.4"})").error().message, "duplicate field `version`");
  EXPECT_EQ(read_version(R"({"notes":"x"})").error().message, "missing field `version`");
}

// The reads that must succeed come before the faulty one. After a fault object_or_null returns
// nullptr whatever the member holds, so the checks on "none" and "absent" would prove nothing.
TEST(ObjectReader, ObjectOrNull) {
  const json value = json::parse(R"({"platforms":{"windows-x86_64":{}},"none":null,"list":[]})");
  ObjectReader reader(value);
  const json* platforms = reader.object_or_null("platforms");
  ASSERT_NE(platforms, nullptr);
  EXPECT_TRUE(platforms->contains("windows-x86_64"));
  EXPECT_EQ(reader.object_or_null("none"), nullptr);
  EXPECT_EQ(reader.object_or_null("absent"), nullptr);
  EXPECT_TRUE(reader.ok());
  EXPECT_EQ(reader.object_or_null("list"), nullptr);
  // The record passed to finish is a throwaway 0; the call only serves to get at the fault.
  EXPECT_EQ(reader.finish(0).error().message, "invalid type for `list`: array, expected an object or null");
}

// Both "no" and "missing" read as false, and the difference shows only in the reader's state:
// still ok after the first, failed after the second.
TEST(ObjectReader, RequiredBool) {
  const json value = json::parse(R"({"yes":true,"no":false,"text":"true"})");
  ObjectReader reader(value);
  EXPECT_TRUE(reader.required_bool("yes"));
  EXPECT_FALSE(reader.required_bool("no"));
  EXPECT_TRUE(reader.ok());
  EXPECT_FALSE(reader.required_bool("missing"));
  EXPECT_EQ(reader.finish(0).error().message, "missing field `missing`");
}

// A caller can fail a reader whose own reads have all succeeded. From then on even "version",
// which is present and a string, reads as empty.
TEST(ObjectReader, CallersOwnFaultsAndLaterReads) {
  const json value = json::parse(R"({"pub_date":"yesterday","version":"1.0.0"})");
  ObjectReader reader(value);
  const auto date = reader.string_or_null("pub_date");
  ASSERT_EQ(date, "yesterday");
  reader.fail("invalid value for `pub_date`: not an RFC 3339 date-time");
  reader.fail("a later fault");
  // Reads after a fault give nothing and do not replace it.
  EXPECT_EQ(reader.required_string("version"), "");
  EXPECT_EQ(reader.finish(0).error().message, "invalid value for `pub_date`: not an RFC 3339 date-time");
}

}  // namespace
}  // namespace zenvaro::json
