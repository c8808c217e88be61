/*
 * Converts an IPv6 host between text and eight 16-bit pieces. parse fills the pieces from left to
 * right through a Reader, notes where "::" stood and at the end moves the pieces after it to the
 * back. A dotted tail goes to parse_ipv4_tail, which continues on the same reader, address and
 * piece index and must use up the input. serialize picks the zero run to compress before it
 * writes.
 */
#include "support/url/ipv6.hpp"

#include <utility>

#include "support/url/checkers.hpp"

namespace zenvaro::url::ipv6 {

namespace {

// The viewed text must outlive the reader. rewind may undo no more than advance did, since the
// unsigned position would wrap below zero.
class Reader {
 public:
  explicit Reader(std::string_view input) : input_(input) {}
  [[nodiscard]] bool at_end() const { return pointer_ >= input_.size(); }
  // The current code point, or '\0' at the end (a NUL is never valid here).
  [[nodiscard]] char current() const { return at_end() ? '\0' : input_[pointer_]; }
  [[nodiscard]] bool remaining_starts_with(char c) const {
    return pointer_ + 1 < input_.size() && input_[pointer_ + 1] == c;
  }
  void advance(std::size_t by = 1) { pointer_ += by; }
  void rewind(std::size_t by) { pointer_ -= by; }

 private:
  std::string_view input_;
  std::size_t pointer_ = 0;
};

// Steps for a dotted IPv4 tail, which fills two pieces from `piece_index`.
bool parse_ipv4_tail(Reader& reader, Address& address, std::size_t& piece_index) {
  // The tail needs two free pieces, so index 6 is the last place it can start.
  if (piece_index > 6) {
    return false;
  }
  int numbers_seen = 0;
  while (!reader.at_end()) {
    if (numbers_seen > 0) {
      if (reader.current() != '.' || numbers_seen >= 4) {
        return false;
      }
      reader.advance();
    }
    if (!checkers::is_ascii_digit(reader.current())) {
      return false;
    }
    int piece = -1;
    while (checkers::is_ascii_digit(reader.current())) {
      const int number = reader.current() - '0';
      // "0" is accepted, but in "01" the piece is already 0 when the 1 arrives.
      if (piece == 0) {
        return false;  // no leading zeros
      }
      piece = piece < 0 ? number : piece * 10 + number;
      if (piece > 255) {
        return false;
      }
      reader.advance();
    }
    // Two decimal numbers share a piece, high byte first: 192 then 168 gives 192 * 0x100 + 168 =
    // 0xC0A8.
    address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + piece);
    ++numbers_seen;
    if (numbers_seen == 2 || numbers_seen == 4) {
      ++piece_index;
    }
  }
  return numbers_seen == 4;
}

}  // namespace

std::optional<Address> parse(std::string_view input) {
  Address address{};
  std::size_t piece_index = 0;
  std::optional<std::size_t> compress;
  Reader reader(input);

  if (reader.current() == ':') {
    if (!reader.remaining_starts_with(':')) {
      return std::nullopt;
    }
    reader.advance(2);
    // "::" stands for at least one zero piece, so the index moves past it: in "::1" compress is 1
    // and the 1 first lands in piece 1.
    compress = ++piece_index;
  }
  while (!reader.at_end()) {
    if (piece_index == 8) {
      return std::nullopt;
    }
    if (reader.current() == ':') {
      if (compress) {
        return std::nullopt;
      }
      reader.advance();
      compress = ++piece_index;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && checkers::is_ascii_hex_digit(reader.current())) {
      value = value * 0x10 + static_cast<unsigned>(checkers::hex_value(reader.current()));
      reader.advance();
      ++length;
    }
    if (reader.current() == '.') {
      // The hex digits read so far start an IPv4 address: read them again.
      if (length == 0) {
        return std::nullopt;
      }
      reader.rewind(length);
      if (!parse_ipv4_tail(reader, address, piece_index)) {
        return std::nullopt;
      }
      break;
    }
    if (reader.current() == ':') {
      reader.advance();
      if (reader.at_end()) {
        return std::nullopt;
      }
    } else if (!reader.at_end()) {
      return std::nullopt;
    }
    address[piece_index++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    // Move the pieces after "::" to the end.
    std::size_t swaps = piece_index - *compress;
    // For "1::2", compress is 2 and one piece follows it, so pieces 2 and 7 are swapped and the
    // zeros end up between. Working down from the last piece keeps the moved pieces in order.
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return std::nullopt;
  }
  return address;
}

std::string serialize(const Address& address) {
  // Find the first longest run of at least two zero pieces.
  std::optional<std::size_t> compress;
  // Starting at 1 leaves a lone zero piece uncompressed; the strict comparison below keeps the
  // earlier of two equal runs.
  std::size_t best_length = 1;
  for (std::size_t i = 0; i < address.size();) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < address.size() && address[end] == 0) {
      ++end;
    }
    if (end - i > best_length) {
      best_length = end - i;
      compress = i;
    }
    i = end;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(39);
  for (std::size_t i = 0; i < address.size(); ++i) {
    if (compress && i == *compress) {
      // The piece before the run has already written one colon; at index 0 there is none, so both
      // are written.
      out.append(i == 0 ? "::" : ":");
      i += best_length - 1;
      continue;
    }
    const unsigned piece = address[i];
    bool leading = true;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (piece >> static_cast<unsigned>(shift)) & 0xFU;
      // Leading zeros are dropped but the last digit stays: 0x0db8 gives "db8" and 0 gives "0".
      if (leading && digit == 0 && shift != 0) {
        continue;
      }
      leading = false;
      out.push_back(kHex[digit]);
    }
    if (i != 7) {
      out.push_back(':');
    }
  }
  return out;
}

}  // namespace zenvaro::url::ipv6
