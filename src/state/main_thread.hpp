#pragma once

// Lets a task ask the main thread for something and await the answer
// without blocking either side.

#include <functional>
#include <type_traits>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "shell/shell.hpp"
#include "support/async/one_shot.hpp"

namespace zenvaro {

template <typename Fn>
boost::asio::awaitable<std::invoke_result_t<Fn>> on_main_thread(shell::Shell& shell, Fn fn) {
  using T = std::invoke_result_t<Fn>;
  async::OneShot<T> done;
  shell.dispatch([done, fn = std::move(fn)]() mutable {
    if constexpr (std::is_void_v<T>) {
      fn();
      done.fire();
    } else {
      done.fire(fn());
    }
  });
  co_return co_await done.wait();
}

}  // namespace zenvaro
