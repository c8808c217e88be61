#include "clock.hpp"

#include <cstdio>
#include <ctime>

namespace zenvaro::devservice {

Clock system_clock() {
  return [] { return std::chrono::system_clock::now(); };
}

std::string rfc3339(TimePoint when) {
  const auto ms = std::chrono::time_point_cast<std::chrono::milliseconds>(when);
  const auto seconds = std::chrono::floor<std::chrono::seconds>(ms);
  const auto millis = (ms - seconds).count();
  const std::time_t t = std::chrono::system_clock::to_time_t(seconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
  return text;
}

}  // namespace zenvaro::devservice
