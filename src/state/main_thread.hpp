#pragma once

// The one way a task awaits the main thread: it posts a question there and
// waits for the answer (see support/async/completion.hpp), never longer than
// a limit, so a main loop that is stuck or gone holds up no task for good.
// After the limit the task goes on while the question may still run later:
// a question captures by value, or only what outlives every task (the
// shell, the shared record).

#include <chrono>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include <boost/asio/awaitable.hpp>

#include "shell/shell.hpp"
#include "support/async/completion.hpp"

namespace zenvaro {

// Far above anything the main thread is asked: opening a dialog, a page
// script's result, the cookie list, a notification handed to the desktop's
// notification server (whose D-Bus call gives up after 25 seconds).
inline constexpr std::chrono::seconds main_thread_wait_limit{30};

// The answer of `question`, or nothing when it came not within `limit` or
// the question dropped its Completion unanswered.
template <typename T>
boost::asio::awaitable<std::optional<T>> ask_main_thread(
    shell::Shell& shell, std::function<void(async::Completion<T>)> question,
    std::chrono::steady_clock::duration limit = main_thread_wait_limit) {
  shell::Shell* target = &shell;
  async::MainThreadPost post = [target](std::function<void()> job) { target->dispatch(std::move(job)); };
  return async::ask_main_thread<T>(std::move(post), std::move(question), limit);
}

// What the main thread gives back for `fn`: its result, or a bare mark for
// a function that returns nothing.
template <typename Fn>
using MainThreadAnswer =
    std::conditional_t<std::is_void_v<std::invoke_result_t<Fn&>>, std::monostate, std::invoke_result_t<Fn&>>;

// A question that `fn` answers at once on the main thread; nothing when it
// did not run within the limit.
template <typename Fn>
boost::asio::awaitable<std::optional<MainThreadAnswer<Fn>>> on_main_thread(shell::Shell& shell, Fn fn) {
  using T = MainThreadAnswer<Fn>;
  std::function<void(async::Completion<T>)> question = [fn = std::move(fn)](async::Completion<T> done) mutable {
    if constexpr (std::is_void_v<std::invoke_result_t<Fn&>>) {
      fn();
      done.complete(std::monostate{});
    } else {
      done.complete(fn());
    }
  };
  return ask_main_thread<T>(shell, std::move(question));
}

}  // namespace zenvaro
