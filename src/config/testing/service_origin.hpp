#pragma once

#include <string>

#include "config/config.hpp"

namespace zenvaro::config::testing {

// The origin the tests of several floors expect, declared once so that the
// tests of one floor can share a translation unit.
inline const std::string origin = service_origin();

}  // namespace zenvaro::config::testing
