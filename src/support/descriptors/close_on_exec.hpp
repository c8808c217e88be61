#pragma once

// Descriptors that a library opens without close-on-exec would be inherited
// by every process started after them (WebKit starts its web processes with
// every such descriptor). Where a library offers no flag for it, the caller
// marks what the library's call opened.

#include <set>

namespace zenvaro::descriptors {

// The descriptors this process has open now.
[[nodiscard]] std::set<int> open_descriptors();

// Sets close-on-exec on every descriptor open now that was not in `before`.
void close_on_exec_since(const std::set<int>& before);

// Runs `call` and sets close-on-exec on the descriptors open after it that
// were not open before it.
template <typename Call>
decltype(auto) closing_on_exec(Call&& call) {
  const std::set<int> before = open_descriptors();
  struct Mark {
    const std::set<int>& before;
    ~Mark() { close_on_exec_since(before); }
  } mark{before};
  return call();
}

}  // namespace zenvaro::descriptors
