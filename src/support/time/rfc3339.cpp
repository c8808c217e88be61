/*
 * Parses an RFC 3339 date and time strictly from left to right. A Cursor holds the unread text,
 * which shrinks as digits and take succeed, so the order of calls in parse_rfc3339 is the grammar
 * itself. Ranges are checked as fields are read, except that a second of 60 has to wait until the
 * offset is known. A failure at any step gives an empty optional.
 */
#include "support/time/rfc3339.hpp"

namespace zenvaro::time {
namespace {

// Reads fixed-width fields from the front of the text.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  [[nodiscard]] bool at_end() const { return text_.empty(); }
  [[nodiscard]] bool next_is_digit() const { return !text_.empty() && is_digit(text_.front()); }

  // The characters are removed only after all of them have proved to be digits, so a failure
  // leaves the text untouched.
  std::optional<int> digits(std::size_t count) {
    if (text_.size() < count) {
      return std::nullopt;
    }
    int value = 0;
    for (std::size_t index = 0; index < count; ++index) {
      if (!is_digit(text_[index])) {
        return std::nullopt;
      }
      value = value * 10 + (text_[index] - '0');
    }
    text_.remove_prefix(count);
    return value;
  }

  // Takes `c` (or its lower-case form when `either_case`) if it comes next.
  bool take(char c, bool either_case = false) {
    if (text_.empty()) {
      return false;
    }
    const char next = text_.front();
    // The letter arithmetic holds for an upper-case c: 'T' - 'A' + 'a' is 't'.
    if (next == c || (either_case && next == c - 'A' + 'a')) {
      text_.remove_prefix(1);
      return true;
    }
    return false;
  }

 private:
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  std::string_view text_;
};

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}

// Whether local `date_time`, moved to UTC, is 23:59 on the last day of a
// month: the only minute that may hold a leap second.
bool is_leap_second_minute(const DateTime& date_time) {
  // Subtracting the offset gives UTC. 2017-01-01T08:59 at +09:00 is 539 - 540 = -1, which becomes
  // 1439 (23:59) of the day before; day and month both reach 0, so the date turns into 2016-12-31
  // and the result is true.
  int minutes = date_time.hour * 60 + date_time.minute - date_time.offset_minutes;
  int year = date_time.year;
  int month = date_time.month;
  int day = date_time.day;
  // An offset is under a day, so the UTC date is at most one day away.
  if (minutes < 0) {
    minutes += 24 * 60;
    if (--day == 0) {
      if (--month == 0) {
        month = 12;
        --year;
      }
      day = days_in_month(year, month);
    }
  } else if (minutes >= 24 * 60) {
    minutes -= 24 * 60;
    if (++day > days_in_month(year, month)) {
      day = 1;
      if (++month == 13) {
        month = 1;
        ++year;
      }
    }
  }
  return minutes == 23 * 60 + 59 && day == days_in_month(year, month);
}

}  // namespace

std::optional<DateTime> parse_rfc3339(std::string_view text) {
  Cursor cursor(text);
  DateTime result;

  const auto year = cursor.digits(4);
  if (!year || !cursor.take('-')) return std::nullopt;
  const auto month = cursor.digits(2);
  if (!month || *month < 1 || *month > 12 || !cursor.take('-')) return std::nullopt;
  const auto day = cursor.digits(2);
  // The month has to be checked before this, because days_in_month uses it as a table index.
  if (!day || *day < 1 || *day > days_in_month(*year, *month)) return std::nullopt;
  if (!cursor.take('T', /*either_case=*/true)) return std::nullopt;

  const auto hour = cursor.digits(2);
  if (!hour || *hour > 23 || !cursor.take(':')) return std::nullopt;
  const auto minute = cursor.digits(2);
  if (!minute || *minute > 59 || !cursor.take(':')) return std::nullopt;
  const auto second = cursor.digits(2);
  if (!second || *second > 60) return std::nullopt;

  if (cursor.take('.')) {
    if (!cursor.next_is_digit()) return std::nullopt;
    // The first decimal is worth 100,000,000 ns, so .25 gives 200,000,000 + 50,000,000. After nine
    // digits scale is 0: further digits are accepted but add nothing, and the value is cut off,
    // not rounded.
    std::uint32_t scale = 100'000'000;
    while (cursor.next_is_digit()) {
      const int digit = *cursor.digits(1);
      result.nanosecond += static_cast<std::uint32_t>(digit) * scale;
      scale /= 10;
    }
  }

  if (!cursor.take('Z', /*either_case=*/true)) {
    const bool ahead = cursor.take('+');
    if (!ahead && !cursor.take('-')) return std::nullopt;
    const auto offset_hour = cursor.digits(2);
    if (!offset_hour || *offset_hour > 23 || !cursor.take(':')) return std::nullopt;
    const auto offset_minute = cursor.digits(2);
    if (!offset_minute || *offset_minute > 59) return std::nullopt;
    // The sign covers hours and minutes together: -05:30 gives -330.
    result.offset_minutes = (ahead ? 1 : -1) * (*offset_hour * 60 + *offset_minute);
  }
  // Without this check, text after the offset would be ignored.
  if (!cursor.at_end()) return std::nullopt;

  result.year = *year;
  result.month = *month;
  result.day = *day;
  result.hour = *hour;
  result.minute = *minute;
  result.second = *second;
  // Comes after the fields are copied because is_leap_second_minute reads them from result.
  if (result.second == 60 && !is_leap_second_minute(result)) return std::nullopt;
  return result;
}

}  // namespace zenvaro::time
