#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace zenvaro::devservice {

using TimePoint = std::chrono::system_clock::time_point;

// Injected wherever expiry or time stamps matter, so tests can move time.
using Clock = std::function<TimePoint()>;

[[nodiscard]] Clock system_clock();

// RFC 3339 in UTC with milliseconds, e.g. "2025-03-01T12:00:00.250Z".
[[nodiscard]] std::string rfc3339(TimePoint when);

}  // namespace zenvaro::devservice
