#pragma once

// "Wait for the first of": runs several awaitables side by side, finishes
// with whichever finishes first and cancels the others, and returns only
// after every loser has ended, so no waiter is left behind in a queue, a
// signal or a timer.
//
//   auto first = co_await first_of(cancel.wait(), outcomes.pop(), sleep_for(limit));
//   switch (first.index()) { ... }   // 0, 1 or 2; std::get<1>(first) is the popped item
//
// A loser that had already finished when the winner was chosen is dropped
// with its result: an item it popped is lost, a lock guard it received is
// released.
//
// The contenders run on the calling coroutine's executor, which must not run
// them on two threads at once: a strand (every task started with spawn() has
// one) or a single-threaded context.

#include <array>
#include <chrono>
#include <cstddef>
#include <exception>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace zenvaro::async {

namespace net = boost::asio;

// What a contender of type awaitable<T> contributes to the result.
template <typename T>
using Outcome = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

// Finishes after `duration`; throws boost::system::system_error
// (operation_aborted) when cancelled first.
inline net::awaitable<void> sleep_for(std::chrono::steady_clock::duration duration) {
  net::steady_timer timer(co_await net::this_coro::executor, duration);
  co_await timer.async_wait(net::use_awaitable);
}

namespace detail {

// Every contender yields an optional so that its value type needs no
// default constructor (a cancelled contender still reports a value slot).
template <typename T>
net::awaitable<std::optional<Outcome<T>>> boxed(net::awaitable<T> contender) {
  if constexpr (std::is_void_v<T>) {
    co_await std::move(contender);
    co_return std::monostate{};
  } else {
    co_return co_await std::move(contender);
  }
}

// The group's results are (order, exception0, value0, exception1, value1, ...).
template <typename Result, std::size_t I, typename Results>
void take_winner(Results& results, std::optional<Result>& winner) {
  const std::exception_ptr& failure = std::get<1 + 2 * I>(results);
  if (failure) std::rethrow_exception(failure);
  winner.emplace(std::in_place_index<I>, std::move(*std::get<2 + 2 * I>(results)));
}

template <typename Result, typename Results, std::size_t... I>
Result pick_winner(Results& results, std::index_sequence<I...>) {
  const std::size_t first = std::get<0>(results)[0];
  std::optional<Result> winner;
  ((first == I ? take_winner<Result, I>(results, winner) : void()), ...);
  return std::move(*winner);
}

}  // namespace detail

// The winner's outcome at the index of its argument. An exception that ended
// the winner is rethrown; losers' exceptions (their cancellation) are not.
template <typename... Ts>
net::awaitable<std::variant<Outcome<Ts>...>> first_of(net::awaitable<Ts>... contenders) {
  static_assert(sizeof...(Ts) >= 2, "first_of needs at least two contenders");
  using Result = std::variant<Outcome<Ts>...>;
  const auto executor = co_await net::this_coro::executor;
  auto results = co_await net::experimental::make_parallel_group(
                     net::co_spawn(executor, detail::boxed(std::move(contenders)), net::deferred)...)
                     .async_wait(net::experimental::wait_for_one(), net::deferred);
  co_return detail::pick_winner<Result>(results, std::index_sequence_for<Ts...>{});
}

}  // namespace zenvaro::async
