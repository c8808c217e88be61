/*
 * Checks signature verification in two ways: against published vectors, and with a key pair made
 * afresh for each test. The second way signs one message, then alters one input at a time and
 * expects a refusal.
 */
#include "support/encoding/ed25519.hpp"

#include <array>
#include <string>

#include <gtest/gtest.h>
#include <sodium.h>

#include "support/encoding/hex.hpp"

namespace zenvaro::encoding {
namespace {

using PublicKey = std::array<std::uint8_t, ed25519_public_key_size>;
using Signature = std::array<std::uint8_t, ed25519_signature_size>;

// Decodes a text that must hold exactly N bytes. A wrong length fails the test but still returns a
// zero-filled array, because a fatal ASSERT cannot be used in a function that returns a value.
template <std::size_t N>
std::array<std::uint8_t, N> from_hex(std::string_view text) {
  const auto bytes = hex_decode(text);
  std::array<std::uint8_t, N> out{};
  EXPECT_TRUE(bytes.has_value() && bytes->size() == N) << text;
  if (bytes && bytes->size() == N) {
    std::copy(bytes->begin(), bytes->end(), out.begin());
  }
  return out;
}

// RFC 8032 section 7.1, tests 1 and 2.
TEST(Ed25519Verify, AcceptsTheStandardVectors) {
  const struct {
    const char* public_key;
    const char* message;
    const char* signature;
  } cases[] = {
      {"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
       "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f059"
       "5bbe24655141438e7a100b"},
      {"3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
       "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb430"
       "2aeeb00d291612bb0c00"},
  };
  for (const auto& c : cases) {
    // The empty text decodes to an empty message, not to a failure; "72" is the single byte 0x72.
    const auto message = hex_decode(c.message);
    ASSERT_TRUE(message.has_value());
    EXPECT_TRUE(ed25519_verify(from_hex<64>(c.signature), *message, from_hex<32>(c.public_key))) << c.public_key;
  }
}

class Ed25519VerifyWithFreshKey : public ::testing::Test {
 protected:
  void SetUp() override {
    // Key generation below calls libsodium directly, so the library is started here. sodium_init()
    // returns 1 when it was already running, hence the test for at least 0.
    ASSERT_GE(sodium_init(), 0);
    std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret_key{};
    crypto_sign_keypair(public_key_.data(), secret_key.data());
    // The length output may be null because a detached signature has a fixed size.
    crypto_sign_detached(signature_.data(), nullptr, message_.data(), message_.size(), secret_key.data());
  }

  PublicKey public_key_{};
  Signature signature_{};
  Bytes message_{'i', 'n', 's', 't', 'a', 'l', 'l', 'e', 'r'};
};

TEST_F(Ed25519VerifyWithFreshKey, AcceptsOnlyTheSignedBytesUnderTheSigningKey) {
  EXPECT_TRUE(ed25519_verify(signature_, message_, public_key_));

  Bytes changed_message = message_;
  // Flips one bit: the final 'r' (0x72) becomes 's' (0x73).
  changed_message.back() ^= 0x01;
  EXPECT_FALSE(ed25519_verify(signature_, changed_message, public_key_));

  Bytes longer_message = message_;
  longer_message.push_back(0);
  EXPECT_FALSE(ed25519_verify(signature_, longer_message, public_key_));

  Signature changed_signature = signature_;
  changed_signature[10] ^= 0x80;
  EXPECT_FALSE(ed25519_verify(changed_signature, message_, public_key_));

  // A genuine second key, so the refusal comes from the mismatch and not from a malformed key.
  PublicKey other_key{};
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> other_secret{};
  crypto_sign_keypair(other_key.data(), other_secret.data());
  EXPECT_FALSE(ed25519_verify(signature_, message_, other_key));

  EXPECT_FALSE(ed25519_verify(Signature{}, message_, public_key_));
}

}  // namespace
}  // namespace zenvaro::encoding
