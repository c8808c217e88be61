#include "gzip_zeros.hpp"

#include <zlib.h>

#include <stdexcept>
#include <vector>

namespace zenvaro::devservice {
namespace {

constexpr std::size_t block_size = std::size_t{1} << 20;

// Raw deflate data for `length` zero bytes. A block that is not the last
// ends on a byte boundary with nothing remembered, so copies of it may
// follow one another: a stream for gigabytes is built in milliseconds.
std::string deflate_zeros(std::size_t length, bool last) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("zlib could not start a deflate stream");
  }
  std::vector<unsigned char> zeros(length + 1, 0);
  std::vector<unsigned char> out(std::size_t{1} << 16);
  stream.next_in = zeros.data();
  stream.avail_in = static_cast<uInt>(length);
  std::string data;
  do {
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, last ? Z_FINISH : Z_FULL_FLUSH);
    data.append(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out);
  } while (stream.avail_out == 0);
  deflateEnd(&stream);
  return data;
}

uLong crc_of_zeros(std::size_t length) {
  const std::vector<unsigned char> zeros(length, 0);
  return crc32(crc32(0L, Z_NULL, 0), zeros.data(), static_cast<uInt>(length));
}

void append_le32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xff));
}

}  // namespace

std::string gzip_zeros(std::uint64_t size) {
  const std::uint64_t blocks = size / block_size;
  const auto rest = static_cast<std::size_t>(size % block_size);
  const std::string block = deflate_zeros(block_size, false);
  const uLong block_crc = crc_of_zeros(block_size);

  // Header: magic, deflate, no flags, no time, no extra flags, Unix.
  std::string gzip = {'\x1f', '\x8b', '\x08', '\x00', '\x00', '\x00', '\x00', '\x00', '\x00', '\x03'};
  gzip.reserve(gzip.size() + block.size() * blocks + 64);
  uLong crc = crc32(0L, Z_NULL, 0);
  for (std::uint64_t i = 0; i < blocks; ++i) {
    gzip += block;
    crc = crc32_combine(crc, block_crc, static_cast<z_off_t>(block_size));
  }
  gzip += deflate_zeros(rest, true);
  crc = crc32_combine(crc, crc_of_zeros(rest), static_cast<z_off_t>(rest));
  append_le32(gzip, static_cast<std::uint32_t>(crc));
  append_le32(gzip, static_cast<std::uint32_t>(size & 0xffffffffU));
  return gzip;
}

}  // namespace zenvaro::devservice
