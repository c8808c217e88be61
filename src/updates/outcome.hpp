#pragma once

// The result of one step of an update: a value, or the description of what
// went wrong, worded for the dialog that shows it.

#include <string>

#include "support/result.hpp"

namespace zenvaro::updates {

struct Failure {
  std::string description;

  friend bool operator==(const Failure&, const Failure&) = default;
};

template <typename T>
using Outcome = Result<T, Failure>;

}  // namespace zenvaro::updates
