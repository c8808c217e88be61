#pragma once

// The text of an exception caught as an exception_ptr, for a report.

#include <exception>
#include <string>

namespace zenvaro {

[[nodiscard]] inline std::string exception_text(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace zenvaro
