/*
 * Checks the exact text and bytes of both directions, including empty input.
 */
#include "support/encoding/hex.hpp"

#include <gtest/gtest.h>

namespace zenvaro::encoding {
namespace {

TEST(Hex, EncodesLowerCase) {
  EXPECT_EQ(hex_encode(Bytes{}), "");
  EXPECT_EQ(hex_encode(Bytes{0x00, 0x0A, 0xAB, 0xFF}), "000aabff");
}

TEST(Hex, Decodes) {
  EXPECT_EQ(hex_decode(""), Bytes{});
  EXPECT_EQ(hex_decode("000aABff"), (Bytes{0x00, 0x0A, 0xAB, 0xFF}));
  // Odd lengths, letters beyond f, surrounding spaces and a "0x" prefix are all refused.
  for (const char* text : {"0", "abc", "0g", "zz", " 00", "00 ", "0x00"}) {
    EXPECT_EQ(hex_decode(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace zenvaro::encoding
