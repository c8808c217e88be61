#pragma once

// A lock that a coroutine waits for without blocking its thread and may hold
// across awaited operations (a whole HTTP request, say). Waiters are served
// in the order they started waiting. A waiter that is cancelled leaves the
// queue; a lock handed to a waiter that never resumes is released by the
// guard that carried it, so the lock cannot leak.

#include <memory>
#include <mutex>
#include <optional>
#include <variant>

#include <boost/asio/awaitable.hpp>

#include "support/async/detail/wait_list.hpp"

namespace zenvaro::async {

namespace net = boost::asio;

class AsyncMutex {
  struct State;

 public:
  // Ownership of the lock; releases it when destroyed.
  class [[nodiscard]] Guard {
   public:
    Guard() = default;  // owns nothing
    Guard(Guard&& other) noexcept = default;
    Guard& operator=(Guard&& other) noexcept;
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard();

    [[nodiscard]] bool owns_lock() const { return state_ != nullptr; }
    // Releases early; the guard then owns nothing.
    void unlock();

   private:
    friend class AsyncMutex;
    explicit Guard(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
  };

  AsyncMutex();
  AsyncMutex(const AsyncMutex&) = delete;
  AsyncMutex& operator=(const AsyncMutex&) = delete;

  // Finishes holding the lock. Throws boost::system::system_error
  // (operation_aborted) when the waiting coroutine is cancelled or the mutex
  // is destroyed while it waits.
  [[nodiscard]] net::awaitable<Guard> lock();

  // The lock when it is free and nobody waits for it.
  [[nodiscard]] std::optional<Guard> try_lock();

 private:
  struct State {
    std::mutex mutex;
    bool held = false;
    detail::WaitList<std::monostate, Guard> waiters;
  };

  // Hands the lock to the first waiter, or marks it free.
  static void release(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
};

}  // namespace zenvaro::async
