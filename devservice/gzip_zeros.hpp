#pragma once

#include <cstdint>
#include <string>

namespace zenvaro::devservice {

// A gzip stream (RFC 1952) that inflates to `size` zero bytes: a small body
// that grows far past a client's limits when it is decoded.
[[nodiscard]] std::string gzip_zeros(std::uint64_t size);

}  // namespace zenvaro::devservice
