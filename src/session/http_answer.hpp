#pragma once

#include <cstdint>
#include <string>

namespace zenvaro::session {

// An answer of the service, whatever its status; the body read completely.
struct HttpAnswer {
  std::uint16_t status = 0;
  std::string body;

  // 2xx; every other status, 3xx included, is not a success.
  [[nodiscard]] bool success() const { return status >= 200 && status <= 299; }
};

}  // namespace zenvaro::session
