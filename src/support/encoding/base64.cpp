#include "support/encoding/base64.hpp"

#include <sodium.h>

#include "support/encoding/sodium.hpp"

namespace zenvaro::encoding {
namespace {

std::string encode(ByteView bytes, int variant) {
  ensure_sodium();
  // The encoded length includes the terminating NUL that libsodium writes.
  std::string text(sodium_base64_encoded_len(bytes.size(), variant), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), variant);
  text.pop_back();
  return text;
}

std::optional<Bytes> decode(std::string_view text, int variant) {
  ensure_sodium();
  Bytes bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  // Without an end pointer libsodium refuses any text it cannot consume whole.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), /*ignore=*/nullptr, &length,
                        /*b64_end=*/nullptr, variant) != 0) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

}  // namespace

std::string base64_encode(ByteView bytes) { return encode(bytes, sodium_base64_VARIANT_ORIGINAL); }

std::optional<Bytes> base64_decode(std::string_view text) { return decode(text, sodium_base64_VARIANT_ORIGINAL); }

std::string base64url_encode(ByteView bytes) { return encode(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING); }

std::optional<Bytes> base64url_decode(std::string_view text) {
  return decode(text, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}

}  // namespace zenvaro::encoding
