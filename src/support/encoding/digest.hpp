#pragma once

// Message digests: SHA-256 (PKCE) and unkeyed BLAKE2b-512 (the pre-hash of
// minisign signatures).

#include <array>
#include <cstdint>

#include "support/encoding/bytes.hpp"

namespace zenvaro::encoding {

using Sha256Digest = std::array<std::uint8_t, 32>;
using Blake2b512Digest = std::array<std::uint8_t, 64>;

[[nodiscard]] Sha256Digest sha256(ByteView bytes);
[[nodiscard]] Blake2b512Digest blake2b_512(ByteView bytes);

}  // namespace zenvaro::encoding
