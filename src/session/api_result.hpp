#pragma once

// A value or the ApiError that stands in its place.

#include "session/api_error.hpp"
#include "support/result.hpp"

namespace zenvaro::session {

template <typename T>
using ApiResult = Result<T, ApiError>;

}  // namespace zenvaro::session
