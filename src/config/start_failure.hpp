#pragma once

// The one message a start-up that cannot go on leaves on the standard error
// stream: "Zenvaro failed to start: " and the reason.

#include <cstdio>
#include <string>
#include <string_view>

namespace zenvaro::config {

inline void report_start_failure(std::string_view reason) {
  std::fprintf(stderr, "Zenvaro failed to start: %s\n", std::string(reason).c_str());
  std::fflush(nullptr);
}

}  // namespace zenvaro::config
