// The minisign signature reader, on the signature file (wrapped here in the
// outer base64 layer, as the manifest carries it) and on the raw input taken
// as that layer. A signature that reads, written back in the tool's own
// form, reads as the same signature; checking it against a key with its key
// id runs the whole verification, which must refuse data it does not sign.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "invariant.hpp"
#include "support/encoding/base64.hpp"
#include "updates/minisign.hpp"

namespace {

using zenvaro::fuzz::require;
namespace encoding = zenvaro::encoding;
namespace updates = zenvaro::updates;

std::string signature_file(const updates::MinisignSignature& signature) {
  encoding::Bytes line = {'E', static_cast<std::uint8_t>(signature.prehashed ? 'D' : 'd')};
  line.insert(line.end(), signature.key_id.begin(), signature.key_id.end());
  line.insert(line.end(), signature.signature.begin(), signature.signature.end());
  return "untrusted comment: signature from minisign secret key\n" + encoding::base64_encode(line) +
         "\ntrusted comment: " + signature.trusted_comment + "\n" +
         encoding::base64_encode(signature.global_signature) + "\n";
}

bool same(const updates::MinisignSignature& a, const updates::MinisignSignature& b) {
  return a.prehashed == b.prehashed && a.key_id == b.key_id && a.signature == b.signature &&
         a.trusted_comment == b.trusted_comment && a.global_signature == b.global_signature;
}

void check_signature(const updates::Outcome<updates::MinisignSignature>& read) {
  if (!read) {
    require(!read.error().description.empty(), "a refused signature says why");
    return;
  }
  // A line end is "\n" or "\r\n", so a comment read from "...\r\r\n" keeps
  // one "\r" that no file written line by line can end its comment with.
  if (!read->trusted_comment.ends_with('\r')) {
    const auto again = updates::read_minisign_signature(
        encoding::base64_encode(encoding::as_bytes(signature_file(*read))));
    require(again.has_value() && same(*again, *read), "a signature written back reads as the same signature");
  }

  // Nobody holds the secret half of this key.
  updates::MinisignPublicKey key;
  key.key_id = read->key_id;
  key.key.fill(0x5a);
  const auto refusal = updates::verify_minisign(key, *read, encoding::as_bytes("zenvaro update"));
  require(refusal.has_value() && !refusal->description.empty(), "a signature by no known key is refused");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = zenvaro::fuzz::as_text(data, size);
  check_signature(updates::read_minisign_signature(encoding::base64_encode(encoding::as_bytes(text))));
  check_signature(updates::read_minisign_signature(text));
  return 0;
}
