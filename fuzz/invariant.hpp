#pragma once

// A broken property ends the run like a crash, so libFuzzer keeps the input
// that broke it.

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace zenvaro::fuzz {

inline void require(bool holds, std::string_view property) {
  if (holds) return;
  std::fprintf(stderr, "broken invariant: %.*s\n", static_cast<int>(property.size()), property.data());
  std::abort();
}

inline std::string_view as_text(const unsigned char* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace zenvaro::fuzz
