#pragma once

// Runs a blocking call (a keyring read, a blocking HTTP request) on a thread
// meant for blocking work and resumes the awaiting coroutine on its own
// executor with the call's result. An exception thrown by the call is
// rethrown in the coroutine.

#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace zenvaro::async {

namespace net = boost::asio;

namespace detail {

// Named coroutines taking the call by value: a coroutine lambda that
// captures it would be destroyed wrongly by GCC 12 once the call's captures
// are not trivial.
template <typename Fn>
net::awaitable<std::optional<std::invoke_result_t<Fn&>>> call_for_value(Fn fn) {
  co_return fn();
}

template <typename Fn>
net::awaitable<void> call(Fn fn) {
  fn();
  co_return;
}

}  // namespace detail

template <typename Fn>
  requires std::invocable<Fn&>
net::awaitable<std::invoke_result_t<Fn&>> run_blocking(net::any_io_executor blocking, Fn fn) {
  using Result = std::invoke_result_t<Fn&>;
  // A blocking call cannot be interrupted, so the hop is not cancellable:
  // the caller always gets the call's own result.
  auto resume_here = net::bind_cancellation_slot(net::cancellation_slot(), net::use_awaitable);
  if constexpr (std::is_void_v<Result>) {
    auto work = detail::call(std::move(fn));
    co_await net::co_spawn(blocking, std::move(work), resume_here);
  } else {
    auto work = detail::call_for_value(std::move(fn));
    std::optional<Result> result = co_await net::co_spawn(blocking, std::move(work), resume_here);
    co_return std::move(*result);
  }
}

}  // namespace zenvaro::async
