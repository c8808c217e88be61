#include "support/encoding/base64.hpp"

#include <string>

#include <gtest/gtest.h>

namespace zenvaro::encoding {
namespace {

Bytes bytes_of(std::string_view text) {
  const ByteView view = as_bytes(text);
  return {view.begin(), view.end()};
}

// RFC 4648 section 10, plus the two characters where the alphabets differ.
const struct {
  std::string data;
  std::string base64;
  std::string base64url;
} vectors[] = {
    {"", "", ""},
    {"f", "Zg==", "Zg"},
    {"fo", "Zm8=", "Zm8"},
    {"foo", "Zm9v", "Zm9v"},
    {"foob", "Zm9vYg==", "Zm9vYg"},
    {"fooba", "Zm9vYmE=", "Zm9vYmE"},
    {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
    {"\xFB\xFF\xBF", "+/+/", "-_-_"},
    {std::string("\0\0", 2), "AAA=", "AAA"},
};

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
  for (const auto& v : vectors) {
    EXPECT_EQ(base64_encode(as_bytes(v.data)), v.base64);
    EXPECT_EQ(base64_decode(v.base64), bytes_of(v.data)) << v.base64;
  }
}

TEST(Base64Url, EncodesAndDecodesTheStandardVectorsWithoutPadding) {
  for (const auto& v : vectors) {
    EXPECT_EQ(base64url_encode(as_bytes(v.data)), v.base64url);
    EXPECT_EQ(base64url_decode(v.base64url), bytes_of(v.data)) << v.base64url;
  }
}

TEST(Base64, RefusesNonCanonicalText) {
  for (const char* text : {
           "Zg",        // padding missing
           "Zg=",       // padding short
           "Zm9v====",  // padding where none belongs
           "Zh==",      // unused bits not zero
           "-_-_",      // base64url alphabet
           "Zm9v\n",    // whitespace
           " Zm9v",
           "Zm9v Zm9v",
           "=",
           "Z===",
           "Zm9v!",
       }) {
    EXPECT_EQ(base64_decode(text), std::nullopt) << text;
  }
}

TEST(Base64Url, RefusesNonCanonicalText) {
  for (const char* text : {
           "Zg==",  // padded
           "Zm8=",
           "+/+/",  // standard alphabet
           "Zh",    // unused bits not zero
           "Z",     // one character cannot hold a byte
           "Zm9 v",
           "Zm9v.",
       }) {
    EXPECT_EQ(base64url_decode(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace zenvaro::encoding
