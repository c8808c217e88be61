/*
 * Checks a detached signature through libsodium, whose zero result for a valid one becomes true.
 */
#include "support/encoding/ed25519.hpp"

#include <sodium.h>

#include "support/encoding/sodium.hpp"

namespace zenvaro::encoding {

// The fixed-size spans guarantee the lengths libsodium reads only while these sizes agree.
static_assert(ed25519_public_key_size == crypto_sign_PUBLICKEYBYTES);
static_assert(ed25519_signature_size == crypto_sign_BYTES);

bool ed25519_verify(std::span<const std::uint8_t, ed25519_signature_size> signature, ByteView message,
                    std::span<const std::uint8_t, ed25519_public_key_size> public_key) {
  ensure_sodium();
  return crypto_sign_verify_detached(signature.data(), message.data(), message.size(), public_key.data()) == 0;
}

}  // namespace zenvaro::encoding
