#pragma once

// A bounded first-in first-out queue between tasks, for many producers and
// one or more consumers. A producer either waits for room (push) or gives up
// at once (try_push). Closing ends the queue for producers at once: waiting
// and later pushes report false and their values are dropped, while items
// already queued can still be taken. Copies share one queue, so producers
// that outlive the consumer's interest can keep a copy and find it closed.

#include <algorithm>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "support/async/detail/wait_list.hpp"

namespace zenvaro::async {

namespace net = boost::asio;

template <typename T>
class BoundedQueue {
 public:
  // Holds up to `capacity` items (at least one).
  explicit BoundedQueue(std::size_t capacity) : state_(std::make_shared<State>(std::max<std::size_t>(capacity, 1))) {}

  // Queues `value` when there is room; false when full or closed.
  [[nodiscard]] bool try_push(T value) {
    std::unique_lock lock(state_->mutex);
    if (state_->closed) return false;
    if (auto consumer = state_->consumers.take_front()) {
      lock.unlock();
      consumer->waiter->complete({}, std::optional<T>(std::move(value)));
      return true;
    }
    if (state_->items.size() >= state_->capacity) return false;
    state_->items.push_back(std::move(value));
    return true;
  }

  // Queues `value`, waiting while the queue is full. True once queued; false
  // when the queue is or becomes closed first. Throws
  // boost::system::system_error (operation_aborted) when the waiting
  // coroutine is cancelled; the value is then dropped.
  [[nodiscard]] net::awaitable<bool> push(T value) {
    return net::async_initiate<decltype(net::use_awaitable), void(detail::error_code, bool)>(
        [weak = std::weak_ptr<State>(state_)](auto handler, T pushed) {
          const std::shared_ptr<State> state = weak.lock();
          if (!state) {
            detail::complete_now<bool>(std::move(handler), net::error::operation_aborted, false);
            return;
          }
          std::unique_lock lock(state->mutex);
          if (state->closed) {
            lock.unlock();
            detail::complete_now<bool>(std::move(handler), {}, false);
            return;
          }
          if (auto consumer = state->consumers.take_front()) {
            lock.unlock();
            consumer->waiter->complete({}, std::optional<T>(std::move(pushed)));
            detail::complete_now<bool>(std::move(handler), {}, true);
            return;
          }
          if (state->items.size() < state->capacity) {
            state->items.push_back(std::move(pushed));
            lock.unlock();
            detail::complete_now<bool>(std::move(handler), {}, true);
            return;
          }
          detail::park(state, &State::producers, std::move(pushed), std::move(handler));
        },
        net::use_awaitable, std::move(value));
  }

  // The oldest item, waiting while the queue is empty; nothing once the
  // queue is closed and empty. Throws boost::system::system_error
  // (operation_aborted) when the waiting coroutine is cancelled.
  [[nodiscard]] net::awaitable<std::optional<T>> pop() {
    return net::async_initiate<decltype(net::use_awaitable), void(detail::error_code, std::optional<T>)>(
        [weak = std::weak_ptr<State>(state_)](auto handler) {
          const std::shared_ptr<State> state = weak.lock();
          if (!state) {
            detail::complete_now<std::optional<T>>(std::move(handler), net::error::operation_aborted, std::nullopt);
            return;
          }
          std::unique_lock lock(state->mutex);
          if (auto taken = take_locked(*state)) {
            lock.unlock();
            detail::complete_now<std::optional<T>>(std::move(handler), {}, hand_over(std::move(*taken)));
            return;
          }
          if (state->closed) {
            lock.unlock();
            detail::complete_now<std::optional<T>>(std::move(handler), {}, std::nullopt);
            return;
          }
          detail::park(state, &State::consumers, std::monostate{}, std::move(handler));
        },
        net::use_awaitable);
  }

  // The oldest item when there is one.
  [[nodiscard]] std::optional<T> try_pop() {
    std::unique_lock lock(state_->mutex);
    auto taken = take_locked(*state_);
    lock.unlock();
    if (!taken) return std::nullopt;
    return hand_over(std::move(*taken));
  }

  // Ends the queue for producers; waiting consumers of an empty queue get
  // nothing. Closing twice changes nothing.
  void close() {
    std::unique_lock lock(state_->mutex);
    state_->closed = true;
    auto consumers = state_->consumers.take_all();
    auto producers = state_->producers.take_all();
    lock.unlock();
    for (auto& entry : consumers) entry.waiter->complete({}, std::nullopt);
    for (auto& entry : producers) entry.waiter->complete({}, false);
  }

  [[nodiscard]] bool closed() const {
    const std::lock_guard lock(state_->mutex);
    return state_->closed;
  }

  [[nodiscard]] std::size_t size() const {
    const std::lock_guard lock(state_->mutex);
    return state_->items.size();
  }

 private:
  struct State {
    explicit State(std::size_t capacity) : capacity(capacity) {}
    std::mutex mutex;
    const std::size_t capacity;
    bool closed = false;
    std::deque<T> items;
    detail::WaitList<std::monostate, std::optional<T>> consumers;
    detail::WaitList<T, bool> producers;  // each holds the value it waits to queue
  };

  using ProducerEntry = typename detail::WaitList<T, bool>::Entry;

  struct Taken {
    T item;
    std::optional<ProducerEntry> producer;  // moved its value into the room the item left
  };

  // Takes the oldest item and lets the first waiting producer fill the room
  // it leaves. The caller holds the mutex, and completes the result with
  // hand_over() once it has released it.
  static std::optional<Taken> take_locked(State& state) {
    if (state.items.empty()) return std::nullopt;
    Taken taken{std::move(state.items.front()), state.producers.take_front()};
    state.items.pop_front();
    if (taken.producer) state.items.push_back(std::move(taken.producer->payload));
    return taken;
  }

  static T hand_over(Taken taken) {
    if (taken.producer) taken.producer->waiter->complete({}, true);
    return std::move(taken.item);
  }

  std::shared_ptr<State> state_;
};

}  // namespace zenvaro::async
