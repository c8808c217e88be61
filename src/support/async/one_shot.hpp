#pragma once

// A signal fired at most once, from any thread (a worker, the main thread or
// a thread that knows nothing of Asio), and awaited by any number of
// coroutines. Waiting after the signal fired finishes at once. Copies share
// one signal, so the firing side and the waiting side can each keep a copy.

#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "support/async/detail/wait_list.hpp"

namespace zenvaro::async {

namespace net = boost::asio;

// OneShot<T> carries a value (each waiter gets a copy); OneShot<void> is a
// bare flag.
template <typename T = void>
class OneShot {
  using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
  static_assert(std::is_copy_constructible_v<Value>, "every waiter receives a copy of the value");

 public:
  OneShot() : state_(std::make_shared<State>()) {}

  // True when this call fired the signal; false when it had fired already,
  // in which case the first value stays.
  bool fire(Value value)
    requires(!std::is_void_v<T>)
  {
    return fire_with(std::move(value));
  }
  bool fire()
    requires std::is_void_v<T>
  {
    return fire_with(std::monostate{});
  }

  [[nodiscard]] bool fired() const {
    const std::lock_guard lock(state_->mutex);
    return state_->value.has_value();
  }

  // Finishes when the signal fires and gives a copy of its value. Throws
  // boost::system::system_error (operation_aborted) when the waiting
  // coroutine is cancelled, or when every copy of the signal is destroyed
  // before it fired.
  [[nodiscard]] net::awaitable<T> wait() const { return wait_on(state_); }

 private:
  struct State {
    std::mutex mutex;
    std::optional<Value> value;
    detail::WaitList<std::monostate, std::optional<Value>> waiters;
  };

  bool fire_with(Value value) {
    std::unique_lock lock(state_->mutex);
    if (state_->value) return false;
    state_->value.emplace(std::move(value));
    auto waiters = state_->waiters.take_all();
    const Value fired_value = *state_->value;
    lock.unlock();
    for (auto& entry : waiters) entry.waiter->complete({}, fired_value);
    return true;
  }

  static net::awaitable<T> wait_on(std::weak_ptr<State> weak) {
    if constexpr (std::is_void_v<T>) {
      co_await wait_for_value(std::move(weak));
    } else {
      co_return std::move(*co_await wait_for_value(std::move(weak)));
    }
  }

  // Only a weak reference waits with the coroutine: a signal that nobody
  // can fire any more aborts its waiters instead of keeping them forever.
  static net::awaitable<std::optional<Value>> wait_for_value(std::weak_ptr<State> weak) {
    return net::async_initiate<decltype(net::use_awaitable), void(detail::error_code, std::optional<Value>)>(
        [weak = std::move(weak)](auto handler) {
          const std::shared_ptr<State> state = weak.lock();
          if (!state) {
            detail::complete_now<std::optional<Value>>(std::move(handler), net::error::operation_aborted,
                                                       std::nullopt);
            return;
          }
          std::unique_lock lock(state->mutex);
          if (state->value) {
            std::optional<Value> ready = state->value;
            lock.unlock();
            detail::complete_now<std::optional<Value>>(std::move(handler), {}, std::move(ready));
            return;
          }
          detail::park(state, &State::waiters, std::monostate{}, std::move(handler));
        },
        net::use_awaitable);
  }

  std::shared_ptr<State> state_;
};

}  // namespace zenvaro::async
