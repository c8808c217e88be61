/*
 * Pins the token helpers from two sides: the challenge against a published verifier and answer,
 * and random tokens by size, alphabet and a round trip through base64url_decode, as their bytes
 * can't be predicted.
 */
#include "support/encoding/tokens.hpp"

#include <set>

#include <gtest/gtest.h>

#include "support/encoding/base64.hpp"

namespace zenvaro::encoding {
namespace {

TEST(PkceChallenge, MatchesRfc7636AppendixB) {
  EXPECT_EQ(pkce_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(RandomToken, IsBase64UrlOfTheRequestedNumberOfBytes) {
  const struct {
    std::size_t bytes;
    // Unpadded base64 takes the bits divided by six, rounded up: 1 byte is 8 bits and gives 2, 32
    // bytes are 256 bits and give 43.
    std::size_t characters;
  } cases[] = {{0, 0}, {1, 2}, {24, 32}, {32, 43}};
  for (const auto& c : cases) {
    const std::string token = random_token(c.bytes);
    EXPECT_EQ(token.size(), c.characters) << c.bytes;
    EXPECT_EQ(token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos)
        << token;
    const auto decoded = base64url_decode(token);
    ASSERT_TRUE(decoded.has_value()) << token;
    EXPECT_EQ(decoded->size(), c.bytes);
  }
}

TEST(RandomToken, DrawsFreshBytesEachTime) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    seen.insert(random_token(32));
  }
  // The set drops duplicates, so a single repeated token would leave fewer than 64 entries.
  EXPECT_EQ(seen.size(), 64u);
}

TEST(PkceChallenge, OfAVerifierIsFortyThreeCharacters) {
  const std::string verifier = random_token(32);
  const std::string challenge = pkce_challenge(verifier);
  EXPECT_EQ(challenge.size(), 43u);
  EXPECT_NE(challenge, pkce_challenge(verifier + "x"));
}

}  // namespace
}  // namespace zenvaro::encoding
