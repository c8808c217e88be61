#pragma once

// How often the window brings its page back by itself after the web engine
// lost it: a page that takes its renderer down each time it loads must not
// keep the window reloading.

#include <chrono>
#include <cstddef>
#include <deque>

namespace zenvaro::policy {

class RestartBudget {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr std::size_t restarts_allowed = 2;
  static constexpr auto period = std::chrono::seconds(60);

  // Whether a restart at `now` is allowed; an allowed one counts against the
  // period that follows it.
  [[nodiscard]] bool take(Clock::time_point now);

 private:
  std::deque<Clock::time_point> taken_;
};

}  // namespace zenvaro::policy
