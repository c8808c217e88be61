#pragma once

// Start-up phase timestamps for the benchmark: with ZENVARO_TRACE=path set,
// each phase appends one line "<CLOCK_MONOTONIC seconds> <phase>" to that
// file; without it nothing is written and each call costs one branch.

#include <string_view>

namespace zenvaro::trace {

[[nodiscard]] bool enabled();

// Safe from any thread; a line is written with one write(2) on a file
// opened for appending.
void phase(std::string_view name);

}  // namespace zenvaro::trace
