/*
 * Checks the zero-filled gzip streams by inflating them with zlib and looking at the size, the
 * content and the end.
 */
#include "gzip_zeros.hpp"

#include <zlib.h>

#include <vector>

#include <gtest/gtest.h>

namespace zenvaro::devservice {
namespace {

// Inflates a gzip stream as a client would; the count of bytes it gives and
// whether all were zero and the stream ended properly.
struct Inflated {
  std::uint64_t size = 0;
  bool all_zero = true;
  bool ended = false;
};

Inflated inflate_gzip(const std::string& gzip) {
  z_stream stream{};
  // Window bits 15 plus 16 make zlib accept only the gzip wrapper and check its CRC and length, so
  // reaching the end also proves the trailer.
  EXPECT_EQ(inflateInit2(&stream, 15 + 16), Z_OK);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
  stream.avail_in = static_cast<uInt>(gzip.size());
  std::vector<unsigned char> out(1 << 16);
  Inflated result;
  for (;;) {
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&stream, Z_NO_FLUSH);
    const std::size_t produced = out.size() - stream.avail_out;
    // Counted before the status is looked at, because the call that ends the stream may still
    // deliver bytes.
    result.size += produced;
    for (std::size_t i = 0; i < produced; ++i) result.all_zero = result.all_zero && out[i] == 0;
    if (status == Z_STREAM_END) {
      // Input left over would mean data after the first stream.
      result.ended = stream.avail_in == 0;
      break;
    }
    if (status != Z_OK) break;
  }
  inflateEnd(&stream);
  return result;
}

TEST(GzipZerosTest, InflatesToExactlyTheAskedSize) {
  // The sizes cover a remainder alone, one exact block with an empty remainder, a block plus one
  // byte, and a block repeated 40 times.
  for (const std::uint64_t size : {std::uint64_t{1}, std::uint64_t{1} << 20, (std::uint64_t{1} << 20) + 1,
                                   std::uint64_t{40} << 20}) {
    const std::string gzip = gzip_zeros(size);
    const Inflated inflated = inflate_gzip(gzip);
    EXPECT_EQ(inflated.size, size);
    EXPECT_TRUE(inflated.all_zero) << size;
    EXPECT_TRUE(inflated.ended) << size << ": one whole stream, nothing after it";
  }
  // Deflate shrinks zeros about a thousandfold, so 40 MiB should take roughly 41 KB, under the
  // limit of 60 KiB.
  EXPECT_LT(gzip_zeros(std::uint64_t{40} << 20).size(), std::size_t{60} << 10) << "small on the wire";
}

}  // namespace
}  // namespace zenvaro::devservice
