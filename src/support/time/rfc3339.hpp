#pragma once

// RFC 3339 date-times (section 5.6), read strictly:
//
//   date-time = full-date "T" full-time
//   full-date = 4DIGIT "-" 2DIGIT "-" 2DIGIT          ; real calendar dates
//   full-time = 2DIGIT ":" 2DIGIT ":" 2DIGIT ["." 1*DIGIT] ("Z" / ("+" / "-") 2DIGIT ":" 2DIGIT)
//
// "T" and "Z" may be lower case (ABNF strings are case-insensitive); the
// space some applications put in place of "T" is not accepted. Second 60 is
// accepted only where a leap second can fall: 23:59:60 UTC on the last day of
// a month (section 5.7).

#include <cstdint>
#include <optional>
#include <string_view>

namespace zenvaro::time {

struct DateTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  // The fraction of the second in nanoseconds; digits past the ninth are
  // dropped.
  std::uint32_t nanosecond = 0;
  // Local time minus UTC, in minutes. "-00:00" (UTC, local offset unknown)
  // gives 0 like "Z" and "+00:00".
  int offset_minutes = 0;

  friend bool operator==(const DateTime&, const DateTime&) = default;
};

[[nodiscard]] std::optional<DateTime> parse_rfc3339(std::string_view text);

}  // namespace zenvaro::time
