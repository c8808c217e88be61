#pragma once

// The result of reading JSON: a value, or a description of the first fault
// found. The description is meant for people ("missing field `items`").

#include <string>

#include "support/result.hpp"

namespace zenvaro::json {

struct DecodeError {
  std::string message;

  friend bool operator==(const DecodeError&, const DecodeError&) = default;
};

template <typename T>
using Decoded = Result<T, DecodeError>;

}  // namespace zenvaro::json
