/*
 * Turns bytes into text that can travel in headers, URLs and pages, and makes the digests and
 * random tokens built on it. One encoder serves both base64 forms, differing only in alphabet and
 * padding, and the PKCE challenge and the random tokens come out through its URL form. The
 * functions keep no state of their own between calls.
 */
#include "encoding.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cstdint>
#include <cstdlib>

namespace zenvaro::devservice {
namespace {

constexpr std::string_view standard_alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view url_alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string encode_with(std::string_view bytes, std::string_view alphabet, bool pad) {
  std::string out;
  // Rounds up to whole groups of four: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The cast to unsigned char comes first because a negative char would sign-extend and
    // overwrite the bits of its neighbours.
    const std::uint32_t n = (std::uint32_t{static_cast<unsigned char>(bytes[i])} << 16) |
                            (std::uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8) |
                            std::uint32_t{static_cast<unsigned char>(bytes[i + 2])};
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    out += alphabet[(n >> 6) & 63];
    out += alphabet[n & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // One byte left over gives two characters, two bytes give three, the missing low bits being
    // zero. "Ma" makes n = 0x4D6100, so indexes 19, 22 and 4, "TWE", and one "=" when padded.
    std::uint32_t n = std::uint32_t{static_cast<unsigned char>(bytes[i])} << 16;
    if (rest == 2) {
      n |= std::uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8;
    }
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    if (rest == 2) {
      out += alphabet[(n >> 6) & 63];
    }
    if (pad) {
      out.append(3 - rest, '=');
    }
  }
  return out;
}

}  // namespace

std::string base64_encode(std::string_view bytes) { return encode_with(bytes, standard_alphabet, true); }

std::string base64url_encode(std::string_view bytes) { return encode_with(bytes, url_alphabet, false); }

std::optional<std::string> base64_decode(std::string_view text) {
  while (!text.empty() && text.back() == '=') {
    text.remove_suffix(1);
  }
  // A lone last character carries 6 bits, too few for a byte, so no encoder produces this length.
  if (text.size() % 4 == 1) {
    return std::nullopt;
  }
  std::string out;
  out.reserve(text.size() * 3 / 4);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (const char c : text) {
    const auto at = standard_alphabet.find(c);
    if (at == std::string_view::npos) {
      return std::nullopt;
    }
    // Old bits are left to fall off the top; at most 12 are still wanted. For "TWE" the count runs
    // 6, 12 (a byte out, 4 left), 10 (a byte out, 2 left), and the last 2 are dropped.
    buffer = (buffer << 6) | static_cast<std::uint32_t>(at);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return out;
}

std::string sha256(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
  // The raw digest of 32 bytes, not hex text; the buffer is larger, so the length must cut it.
  return std::string(reinterpret_cast<const char*>(digest.data()), length);
}

// The 32 digest bytes always become 43 characters.
std::string pkce_s256(std::string_view verifier) { return base64url_encode(sha256(verifier)); }

bool is_unreserved_text(std::string_view text, std::size_t min, std::size_t max) {
  if (text.size() < min || text.size() > max) {
    return false;
  }
  for (const char c : text) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '.' || c == '_' || c == '~';
    if (!ok) {
      return false;
    }
  }
  return true;
}

std::string random_token(std::size_t bytes) {
  std::string raw(bytes, '\0');
  // A failing generator would make every credential guessable; stopping is the only safe answer.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(raw.size())) != 1) {
    std::abort();
  }
  return base64url_encode(raw);
}

// A difference in length returns at once, so the time can show the lengths but not the content.
bool constant_time_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// One pass over the input, so the "&" of an entity just written is not escaped again. Both quote
// marks are replaced, which lets the result stand inside an attribute quoted either way.
std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace zenvaro::devservice
