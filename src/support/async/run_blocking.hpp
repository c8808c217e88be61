#pragma once

// Runs a short blocking call (writing or launching an installer) on a thread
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

// The coroutines that run on the blocking thread own the call by value.
// A result travels in an optional: co_spawn's completion needs a default
// value for the case of an exception.
template <typename Fn>
net::awaitable<void> call_owned_void(Fn fn) {
  fn();
  co_return;
}

template <typename Fn>
net::awaitable<std::optional<std::invoke_result_t<Fn&>>> call_owned(Fn fn) {
  co_return fn();
}

}  // namespace detail

template <typename Fn>
  requires std::invocable<Fn&>
net::awaitable<std::invoke_result_t<Fn&>> run_blocking(net::any_io_executor blocking, Fn fn) {
  // A blocking call cannot be interrupted, so the hop is not cancellable:
  // the caller always gets the call's own result.
  auto resume_here = net::bind_cancellation_slot(net::cancellation_slot(), net::use_awaitable);
  if constexpr (std::is_void_v<std::invoke_result_t<Fn&>>) {
    co_await net::co_spawn(blocking, detail::call_owned_void(std::move(fn)), resume_here);
  } else {
    auto result = co_await net::co_spawn(blocking, detail::call_owned(std::move(fn)), resume_here);
    co_return std::move(*result);
  }
}

}  // namespace zenvaro::async
