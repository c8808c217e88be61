#pragma once

// minisign public keys and signatures, read from their file formats and
// checked with Ed25519:
//
//   public key file:  "untrusted comment: <text>" LF  base64("Ed" || key id (8) || key (32)) LF
//   signature file:   "untrusted comment: <text>" LF
//                     base64(algorithm (2) || key id (8) || signature (64)) LF
//                     "trusted comment: <text>" LF
//                     base64(global signature (64)) LF
//
// The algorithm "Ed" signs the file itself, "ED" signs its BLAKE2b-512 hash.
// The global signature covers the signature bytes followed by the trusted
// comment's text, so the comment cannot be changed without the key. Update
// manifests carry both files under one more layer of base64.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/encoding/bytes.hpp"
#include "updates/outcome.hpp"

namespace zenvaro::updates {

using MinisignKeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
  MinisignKeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = false;  // "ED": the signature covers the file's BLAKE2b-512 hash
  MinisignKeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};
};

// `encoded` is base64 of the public key file.
[[nodiscard]] Outcome<MinisignPublicKey> read_minisign_public_key(std::string_view encoded);
// `encoded` is base64 of the signature file.
[[nodiscard]] Outcome<MinisignSignature> read_minisign_signature(std::string_view encoded);

// Nothing when `signature` is a valid signature of `data` by `key`, trusted
// comment included; otherwise why not.
[[nodiscard]] std::optional<Failure> verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                                                     encoding::ByteView data);

// The key id as minisign prints it: the bytes read as a little-endian
// number, in upper-case hexadecimal without leading zeros.
[[nodiscard]] std::string key_id_text(const MinisignKeyId& key_id);

}  // namespace zenvaro::updates
