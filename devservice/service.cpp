/*
 * Joins the stores into one service state and adds the down mode and interruptible delays. The
 * mutex here guards only the mode, the pause generation and the stopping flag. Changing the mode
 * also ends the delays in progress, and reset relies on that.
 */
#include "service.hpp"

namespace zenvaro::devservice {
namespace {

std::optional<MinisignSigner> signer_for(const ServiceConfig& config) {
  if (!config.minisign_key) {
    return std::nullopt;
  }
  return MinisignSigner(*config.minisign_key);
}

}  // namespace

Service::Service(ServiceConfig config, Clock clock)
    : grants(clock),
      web(clock),
      alerts(clock),
      releases(config.host, config.state_dir, signer_for(config), clock),
      config_(std::move(config)),
      clock_(std::move(clock)) {}

std::optional<std::string> Service::email_of_session(std::string_view session) const {
  const auto user = web.user_of_session(session);
  if (!user || *user != dev_user_id) {
    return std::nullopt;
  }
  return config_.dev_email;
}

DownMode Service::down_mode() const {
  const std::lock_guard lock(mutex_);
  return down_;
}

void Service::set_down_mode(DownMode mode) {
  {
    const std::lock_guard lock(mutex_);
    down_ = mode;
  }
  // Called after the lock is released, because interrupt_pauses takes the same non-recursive
  // mutex.
  interrupt_pauses();
}

bool Service::pause(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  const std::uint64_t generation = pause_generation_;
  // Only a generation newer than the one seen at entry ends this wait: a pause that began at 4
  // wakes at 5, while one begun at 5 sleeps on. True means that the full duration passed.
  return !wake_.wait_for(lock, duration, [&] { return stopping_ || pause_generation_ != generation; });
}

void Service::interrupt_pauses() {
  {
    const std::lock_guard lock(mutex_);
    ++pause_generation_;
  }
  wake_.notify_all();
}

void Service::stop_pausing() {
  {
    const std::lock_guard lock(mutex_);
    // Unlike an interruption this lasts: later pauses return false at once, and reset does not
    // undo it.
    stopping_ = true;
  }
  wake_.notify_all();
}

void Service::reset() {
  settings.reset();
  faults.clear();
  log.clear();
  grants.clear();
  web.clear();
  alerts.clear();
  releases.clear();
  set_down_mode(DownMode::up);
}

}  // namespace zenvaro::devservice
