/*
 * Computes both digests in one call each through libsodium, after making sure it is initialised.
 */
#include "support/encoding/digest.hpp"

#include <sodium.h>

#include "support/encoding/sodium.hpp"

namespace zenvaro::encoding {

// libsodium writes this many bytes through a bare pointer, so a smaller array would overflow.
static_assert(std::tuple_size_v<Sha256Digest> == crypto_hash_sha256_BYTES);
static_assert(std::tuple_size_v<Blake2b512Digest> == crypto_generichash_BYTES_MAX);

Sha256Digest sha256(ByteView bytes) {
  ensure_sodium();
  Sha256Digest digest{};
  crypto_hash_sha256(digest.data(), bytes.data(), bytes.size());
  return digest;
}

Blake2b512Digest blake2b_512(ByteView bytes) {
  ensure_sodium();
  Blake2b512Digest digest{};
  // A null key of length 0 selects the unkeyed hash.
  crypto_generichash(digest.data(), digest.size(), bytes.data(), bytes.size(), /*key=*/nullptr, 0);
  return digest;
}

}  // namespace zenvaro::encoding
