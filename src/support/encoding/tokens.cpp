/*
 * Makes URL-safe texts: random tokens, and the PKCE challenge for a verifier.
 */
#include "support/encoding/tokens.hpp"

#include <sodium.h>

#include "support/encoding/base64.hpp"
#include "support/encoding/digest.hpp"
#include "support/encoding/sodium.hpp"

namespace zenvaro::encoding {

std::string random_token(std::size_t byte_count) {
  ensure_sodium();
  // An empty buffer has no storage, and libsodium requires one.
  if (byte_count == 0) return {};
  Bytes bytes(byte_count);
  randombytes_buf(bytes.data(), bytes.size());
  // Unpadded, so 32 random bytes give 43 characters.
  std::string token = base64url_encode(bytes);
  // Wipes the raw random bytes before their memory is freed; the returned token still carries the
  // secret.
  sodium_memzero(bytes.data(), bytes.size());
  return token;
}

std::string pkce_challenge(std::string_view verifier) { return base64url_encode(sha256(as_bytes(verifier))); }

}  // namespace zenvaro::encoding
