#pragma once

// Waits of the alert poller that pass only when the test lets them, and a
// record of how long each would have been.

#include <chrono>
#include <deque>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "alerts/alert_poller.hpp"
#include "support/async/one_shot.hpp"

namespace zenvaro::alerts::testing {

class ManualWaits {
 public:
  // The waits asked for so far, in order.
  [[nodiscard]] const std::vector<std::chrono::seconds>& asked() const { return asked_; }

  // Lets the oldest pending wait pass; false when none is pending.
  bool pass() {
    if (pending_.empty()) return false;
    pending_.front().fire();
    pending_.pop_front();
    return true;
  }

  [[nodiscard]] PollerWait wait() {
    return [this](std::chrono::seconds duration) { return hold(this, duration); };
  }

 private:
  // The waiting frame keeps no copy of its gate: a wait still pending when
  // the test ends goes with the gates, instead of keeping itself alive.
  static boost::asio::awaitable<void> hold(ManualWaits* waits, std::chrono::seconds duration) {
    waits->asked_.push_back(duration);
    waits->pending_.emplace_back();
    auto passed = waits->pending_.back().wait();
    co_await std::move(passed);
  }

  std::vector<std::chrono::seconds> asked_;
  std::deque<async::OneShot<>> pending_;
};

}  // namespace zenvaro::alerts::testing
