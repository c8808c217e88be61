#include "support/async/async_mutex.hpp"

#include <utility>

#include <boost/asio/async_result.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace zenvaro::async {

AsyncMutex::Guard& AsyncMutex::Guard::operator=(Guard&& other) noexcept {
  if (this != &other) {
    unlock();
    state_ = std::move(other.state_);
  }
  return *this;
}

AsyncMutex::Guard::~Guard() { unlock(); }

void AsyncMutex::Guard::unlock() {
  if (state_) release(std::exchange(state_, nullptr));
}

AsyncMutex::AsyncMutex() : state_(std::make_shared<State>()) {}

net::awaitable<AsyncMutex::Guard> AsyncMutex::lock() {
  // The waiter holds the mutex weakly; the guard it receives holds it strongly.
  return net::async_initiate<decltype(net::use_awaitable), void(detail::error_code, Guard)>(
      [weak = std::weak_ptr<State>(state_)](auto handler) {
        const std::shared_ptr<State> state = weak.lock();
        if (!state) {
          detail::complete_now<Guard>(std::move(handler), net::error::operation_aborted, Guard());
          return;
        }
        std::unique_lock lock(state->mutex);
        // The lock is never free while anyone queues (release hands it straight
        // on), so taking a free lock cannot overtake a waiter.
        if (!state->held) {
          state->held = true;
          lock.unlock();
          detail::complete_now<Guard>(std::move(handler), {}, Guard(state));
          return;
        }
        detail::park(state, &State::waiters, std::monostate{}, std::move(handler));
      },
      net::use_awaitable);
}

std::optional<AsyncMutex::Guard> AsyncMutex::try_lock() {
  const std::lock_guard lock(state_->mutex);
  if (state_->held) return std::nullopt;
  state_->held = true;
  return Guard(state_);
}

void AsyncMutex::release(const std::shared_ptr<State>& state) {
  std::unique_lock lock(state->mutex);
  auto next = state->waiters.take_front();
  if (!next) {
    state->held = false;
    return;
  }
  lock.unlock();
  // Should the handler never run (its context destroyed first), this guard
  // dies with it and passes the lock on.
  next->waiter->complete({}, Guard(state));
}

}  // namespace zenvaro::async
