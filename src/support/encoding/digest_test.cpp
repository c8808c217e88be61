/*
 * Compares the digests of known messages with published values, in hexadecimal so that a mismatch
 * is readable.
 */
#include "support/encoding/digest.hpp"

#include <string>

#include <gtest/gtest.h>

#include "support/encoding/hex.hpp"

namespace zenvaro::encoding {
namespace {

TEST(Sha256, KnownDigests) {
  // The 56-byte message no longer fits one 64-byte block once the padding byte and 8-byte length
  // are added, so it takes two. The million-byte one runs through many blocks.
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    // A failure prints the length, since the longest message would flood the output.
    EXPECT_EQ(hex_encode(sha256(as_bytes(c.message))), c.digest) << c.message.size();
  }
}

TEST(Blake2b512, KnownDigests) {
  EXPECT_EQ(hex_encode(blake2b_512(as_bytes(""))),
            "786a02f742015903c6c6fd852552d272912f4740e15847618a86e217f71f5419"
            "d25e1031afee585313896444934eb04b903a685b1448b755d56f701afe9be2ce");
  // RFC 7693 appendix A.
  EXPECT_EQ(hex_encode(blake2b_512(as_bytes("abc"))),
            "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d1"
            "7d87c5392aab792dc252d5de4533cc9518d38aa8dbf1925ab92386edd4009923");
}

}  // namespace
}  // namespace zenvaro::encoding
