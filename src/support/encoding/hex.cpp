/*
 * Converts between bytes and hexadecimal text through libsodium, sizing each buffer from the input
 * beforehand.
 */
#include "support/encoding/hex.hpp"

#include <sodium.h>

#include "support/encoding/sodium.hpp"

namespace zenvaro::encoding {

std::string hex_encode(ByteView bytes) {
  ensure_sodium();
  // One extra place for the NUL that libsodium writes: 4 bytes need 9 characters, and 8 remain
  // after pop_back().
  std::string text(bytes.size() * 2 + 1, '\0');
  sodium_bin2hex(text.data(), text.size(), bytes.data(), bytes.size());
  text.pop_back();
  return text;
}

std::optional<Bytes> hex_decode(std::string_view text) {
  ensure_sodium();
  if (text.size() % 2 != 0) {
    return std::nullopt;
  }
  // An empty buffer has no storage, and libsodium requires one.
  if (text.empty()) {
    return Bytes{};
  }
  Bytes bytes(text.size() / 2);
  std::size_t length = 0;
  // With no ignore set and no end pointer, a character that is not a digit makes the call fail.
  if (sodium_hex2bin(bytes.data(), bytes.size(), text.data(), text.size(), /*ignore=*/nullptr, &length,
                     /*hex_end=*/nullptr) != 0 ||
      length != bytes.size()) {
    return std::nullopt;
  }
  return bytes;
}

}  // namespace zenvaro::encoding
