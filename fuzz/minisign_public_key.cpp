// The minisign public-key reader, on the key file (wrapped here in the outer
// base64 layer, as the build and the manifest carry it) and on the raw input
// taken as that layer. A key that reads, written back in the tool's own
// form, reads as the same key.

#include <algorithm>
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

std::string key_file(const updates::MinisignPublicKey& key) {
  encoding::Bytes line = {'E', 'd'};
  line.insert(line.end(), key.key_id.begin(), key.key_id.end());
  line.insert(line.end(), key.key.begin(), key.key.end());
  return "untrusted comment: minisign public key " + updates::key_id_text(key.key_id) + "\n" +
         encoding::base64_encode(line) + "\n";
}

void check_key(const updates::Outcome<updates::MinisignPublicKey>& read) {
  if (!read) {
    require(!read.error().description.empty(), "a refused key says why");
    return;
  }
  const auto again = updates::read_minisign_public_key(encoding::base64_encode(encoding::as_bytes(key_file(*read))));
  require(again.has_value() && again->key_id == read->key_id && again->key == read->key,
          "a key written back reads as the same key");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = zenvaro::fuzz::as_text(data, size);
  check_key(updates::read_minisign_public_key(encoding::base64_encode(encoding::as_bytes(text))));
  check_key(updates::read_minisign_public_key(text));
  return 0;
}
