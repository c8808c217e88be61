#include "support/time/rfc3339.hpp"

#include <gtest/gtest.h>

namespace zenvaro::time {
namespace {

TEST(ParseRfc3339, ReadsEveryField) {
  const struct {
    const char* text;
    DateTime expected;
  } cases[] = {
      // The examples of RFC 3339 section 5.8.
      {"1985-04-12T23:20:50.52Z", {1985, 4, 12, 23, 20, 50, 520'000'000, 0}},
      {"1996-12-19T16:39:57-08:00", {1996, 12, 19, 16, 39, 57, 0, -480}},
      {"1990-12-31T23:59:60Z", {1990, 12, 31, 23, 59, 60, 0, 0}},
      {"1990-12-31T15:59:60-08:00", {1990, 12, 31, 15, 59, 60, 0, -480}},
      {"1937-01-01T12:00:27.87+00:20", {1937, 1, 1, 12, 0, 27, 870'000'000, 20}},
      // Digits past nanoseconds are dropped.
      {"2024-05-01T10:00:00.123456789987Z", {2024, 5, 1, 10, 0, 0, 123'456'789, 0}},
      {"2024-05-01T10:00:00.000000001+05:30", {2024, 5, 1, 10, 0, 0, 1, 330}},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_rfc3339(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(*parsed, c.expected) << c.text;
  }
}

TEST(ParseRfc3339, AcceptsValidDateTimes) {
  for (const char* text : {
           "2024-02-29T00:00:00Z",           // leap year
           "2000-02-29T00:00:00Z",           // divisible by 400
           "2023-04-30T00:00:00Z",
           "2024-05-01t10:00:00z",           // lower-case T and Z
           "2024-05-01T10:00:00-00:00",      // UTC, local offset unknown
           "0000-01-01T00:00:00Z",
           "9999-12-31T23:59:59+23:59",
           "2015-06-30T23:59:60Z",
           "2024-03-31T23:59:60Z",           // any month's end may hold a leap second
           "2017-01-01T00:59:60+01:00",      // 2016-12-31T23:59:60 in UTC
           "2017-01-01T08:59:60+09:00",
           "2016-12-31T22:59:60-01:00",
           "2016-12-31T23:59:60-00:00",
       }) {
    EXPECT_TRUE(parse_rfc3339(text).has_value()) << text;
  }
}

TEST(ParseRfc3339, RefusesInvalidDateTimes) {
  for (const char* text : {
           "",
           "2023-02-29T00:00:00Z",  // not a leap year
           "1900-02-29T00:00:00Z",  // divisible by 100, not by 400
           "2024-04-31T00:00:00Z",
           "2024-01-32T00:00:00Z",
           "2024-13-01T00:00:00Z",
           "2024-00-10T00:00:00Z",
           "2024-01-00T00:00:00Z",
           "2024-01-01T24:00:00Z",
           "2024-01-01T00:60:00Z",
           "2024-01-01T00:00:61Z",
           "2024-01-15T23:59:60Z",       // leap second not at a month's end
           "2016-06-30T12:00:60Z",       // leap second not at 23:59 UTC
           "1990-12-31T23:59:60+01:00",  // 22:59:60 in UTC
           "2016-12-31T23:59:60-01:00",  // 2017-01-01T00:59:60 in UTC
           "2024-01-01T00:00:00",        // no offset
           "2024-01-01 00:00:00Z",       // space for T
           "2024-01-01T00:00Z",          // no seconds
           "2024-01-01",
           "2024-01-01T00:00:00.Z",
           "2024-01-01T00:00:00,5Z",
           "2024-01-01T00:00:00+0100",
           "2024-01-01T00:00:00+01",
           "2024-01-01T00:00:00+24:00",
           "2024-01-01T00:00:00+01:60",
           "2024-01-01T00:00:00+01:00:00",
           "2024-01-01T00:00:00ZZ",
           "2024-01-01T00:00:00Z ",
           " 2024-01-01T00:00:00Z",
           "24-01-01T00:00:00Z",
           "2024-1-01T00:00:00Z",
           "+2024-01-01T00:00:00Z",
           "20240-01-01T00:00:00Z",
           "2024-01-01X00:00:00Z",
           "2024-01-01T00:00:00UTC",
       }) {
    EXPECT_EQ(parse_rfc3339(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace zenvaro::time
