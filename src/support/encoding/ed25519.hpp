#pragma once

// Verification of Ed25519 detached signatures (RFC 8032).

#include <cstddef>
#include <cstdint>
#include <span>

#include "support/encoding/bytes.hpp"

namespace zenvaro::encoding {

inline constexpr std::size_t ed25519_public_key_size = 32;
inline constexpr std::size_t ed25519_signature_size = 64;

// True only when `signature` is a valid signature of `message` under
// `public_key`.
[[nodiscard]] bool ed25519_verify(std::span<const std::uint8_t, ed25519_signature_size> signature, ByteView message,
                                  std::span<const std::uint8_t, ed25519_public_key_size> public_key);

}  // namespace zenvaro::encoding
