/*
 * Reads minisign key and signature files from their base64 wrapping into fixed-size fields, and
 * checks a signature against data. Both readers go the same way: remove the outer base64, split
 * into lines, check the line count and prefixes, decode the inner base64, check its exact size,
 * and only then copy bytes out. Reading checks the form alone; whether a signature belongs to the
 * key and the data is decided by verify_minisign(), which takes the results of both readers.
 */
#include "updates/minisign.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "support/encoding/base64.hpp"
#include "support/encoding/digest.hpp"
#include "support/encoding/ed25519.hpp"

namespace zenvaro::updates {
namespace {

constexpr std::string_view untrusted_prefix = "untrusted comment: ";
constexpr std::string_view trusted_prefix = "trusted comment: ";
// The sums follow the order of the fields: algorithm at byte 0, key id at 2, key or signature at
// 10. The offsets given to copy_into() must change together with them.
constexpr std::size_t key_line_bytes = 2 + 8 + 32;
constexpr std::size_t signature_line_bytes = 2 + 8 + 64;

// The file's lines without their line ends; a final line end is optional,
// "\r\n" is read like "\n", and blank lines after the content are ignored.
std::vector<std::string_view> lines_of(std::string_view text) {
  // The views point into `text`, whose owner must outlive them. For "a\r\nb\n\n" the loop collects
  // "a", "b" and "", and the last is then dropped; a blank line between other lines stays and
  // counts.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// The file under the outer base64 layer.
Outcome<std::string> outer_file(std::string_view encoded, std::string_view what) {
  const auto bytes = encoding::base64_decode(encoded);
  if (!bytes) return Failure{"the " + std::string(what) + " is not valid base64"};
  return std::string(bytes->begin(), bytes->end());
}

// Copies exactly N bytes, the size of the target, without a bounds check: the caller must already
// know that `source` holds at least offset + N bytes.
template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& target, const encoding::Bytes& source, std::size_t offset) {
  std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(offset), N, target.begin());
}

}  // namespace

std::string key_id_text(const MinisignKeyId& key_id) {
  std::string text;
  // The last byte is the most significant, so it is printed first: neighbouring bytes 0x34, 0x12
  // come out as "1234".
  for (auto byte = key_id.rbegin(); byte != key_id.rend(); ++byte) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", *byte);
    text += digits;
  }
  // The tool prints the id as a number, without leading zeros.
  const auto first_digit = text.find_first_not_of('0');
  // With no digit other than 0 there is nothing to cut at, and a single "0" stands for the number.
  return first_digit == std::string::npos ? "0" : text.substr(first_digit);
}

Outcome<MinisignPublicKey> read_minisign_public_key(std::string_view encoded) {
  auto file = outer_file(encoded, "public key");
  if (!file) return file.error();
  // `lines` refers to the string held by `file`, so `file` must stay unchanged until the last line
  // is read.
  const auto lines = lines_of(file.value());
  if (lines.size() != 2 || !lines[0].starts_with(untrusted_prefix)) {
    return Failure{"the public key is not a minisign public key file (an untrusted comment line, then the key line)"};
  }
  const auto key = encoding::base64_decode(lines[1]);
  if (!key) return Failure{"the public key line is not valid base64"};
  // The exact size is what keeps the indexing and both copies below within the decoded bytes.
  if (key->size() != key_line_bytes) {
    return Failure{"the public key line holds " + std::to_string(key->size()) + " bytes instead of " +
                   std::to_string(key_line_bytes)};
  }
  if ((*key)[0] != 'E' || (*key)[1] != 'd') return Failure{"the public key is not an Ed25519 minisign key"};
  MinisignPublicKey result;
  copy_into(result.key_id, *key, 2);
  copy_into(result.key, *key, 10);
  return result;
}

Outcome<MinisignSignature> read_minisign_signature(std::string_view encoded) {
  auto file = outer_file(encoded, "signature");
  if (!file) return file.error();
  const auto lines = lines_of(file.value());
  if (lines.size() != 4 || !lines[0].starts_with(untrusted_prefix) || !lines[2].starts_with(trusted_prefix)) {
    return Failure{
        "the signature is not a minisign signature file (untrusted comment, signature, trusted comment and global "
        "signature lines)"};
  }
  const auto signature = encoding::base64_decode(lines[1]);
  if (!signature) return Failure{"the signature line is not valid base64"};
  if (signature->size() != signature_line_bytes) {
    return Failure{"the signature line holds " + std::to_string(signature->size()) + " bytes instead of " +
                   std::to_string(signature_line_bytes)};
  }
  MinisignSignature result;
  // The case of the second letter alone separates the two forms, and verify_minisign() later
  // chooses by `prehashed` what the signature is checked against.
  if ((*signature)[0] == 'E' && (*signature)[1] == 'd') {
    result.prehashed = false;
  } else if ((*signature)[0] == 'E' && (*signature)[1] == 'D') {
    result.prehashed = true;
  } else {
    return Failure{"the signature uses an unknown algorithm"};
  }
  copy_into(result.key_id, *signature, 2);
  copy_into(result.signature, *signature, 10);
  // Nothing vouches for this text yet; that takes the global signature check in verify_minisign().
  result.trusted_comment = std::string(lines[2].substr(trusted_prefix.size()));
  const auto global = encoding::base64_decode(lines[3]);
  if (!global) return Failure{"the global signature line is not valid base64"};
  if (global->size() != result.global_signature.size()) {
    return Failure{"the global signature line holds " + std::to_string(global->size()) + " bytes instead of 64"};
  }
  copy_into(result.global_signature, *global, 0);
  return result;
}

std::optional<Failure> verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                                       encoding::ByteView data) {
  // Comparing the ids first gives a clearer reason for a wrong key. Equal ids prove nothing by
  // themselves, so both signature checks still follow.
  if (signature.key_id != key.key_id) {
    return Failure{"the signature was made with key " + key_id_text(signature.key_id) + ", not the trusted key " +
                   key_id_text(key.key_id)};
  }
  bool valid = false;
  if (signature.prehashed) {
    const auto digest = encoding::blake2b_512(data);
    valid = encoding::ed25519_verify(signature.signature, digest, key.key);
  } else {
    valid = encoding::ed25519_verify(signature.signature, data, key.key);
  }
  if (!valid) return Failure{"the signature does not match the downloaded file"};

  // The second check covers the 64 signature bytes and then the comment without its prefix: for
  // "version:1.0.1" that is 64 + 13 = 77 bytes. Another order, or the prefix left in, would make
  // genuine files fail.
  encoding::Bytes signed_comment(signature.signature.begin(), signature.signature.end());
  const auto comment = encoding::as_bytes(signature.trusted_comment);
  signed_comment.insert(signed_comment.end(), comment.begin(), comment.end());
  if (!encoding::ed25519_verify(signature.global_signature, signed_comment, key.key)) {
    return Failure{"the trusted comment's signature is invalid"};
  }
  return std::nullopt;
}

}  // namespace zenvaro::updates
