#pragma once

// The one switch between normal and self-check mode, read by the program's
// entry before anything loads and again by start-up.

#include <cstdlib>

namespace zenvaro::config {

// The self-check report path when self-check mode is on: the variable counts
// when present, whatever its value (empty included). Null in normal mode.
[[nodiscard]] inline const char* self_check_request() { return std::getenv("ZENVARO_SMOKE"); }

}  // namespace zenvaro::config
