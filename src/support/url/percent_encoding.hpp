#pragma once

// Percent-encode sets and percent-encoding/decoding (URL Standard, section
// "Percent-encoded bytes"). Input is UTF-8, so "UTF-8 percent-encode a code
// point" is the same as percent-encoding each of its bytes: every byte of a
// multi-byte sequence is >= 0x80 and belongs to every set.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zenvaro::url {

class PercentEncodeSet {
 public:
  [[nodiscard]] constexpr bool contains(char c) const {
    const auto byte = static_cast<unsigned char>(c);
    return ((bits_[byte >> 6U] >> (byte & 63U)) & 1U) != 0;
  }

  // This set plus the given ASCII characters.
  [[nodiscard]] constexpr PercentEncodeSet with(std::string_view extra) const {
    PercentEncodeSet result = *this;
    for (const char c : extra) {
      result.add(static_cast<unsigned char>(c));
    }
    return result;
  }

  // The C0 control percent-encode set: C0 controls and everything above U+007E.
  [[nodiscard]] static constexpr PercentEncodeSet c0_control() {
    PercentEncodeSet set;
    for (unsigned byte = 0; byte <= 0x1F; ++byte) {
      set.add(byte);
    }
    for (unsigned byte = 0x7F; byte <= 0xFF; ++byte) {
      set.add(byte);
    }
    return set;
  }

 private:
  constexpr void add(unsigned byte) { bits_[byte >> 6U] |= std::uint64_t{1} << (byte & 63U); }

  std::array<std::uint64_t, 4> bits_{};
};

namespace encode_sets {
inline constexpr PercentEncodeSet c0_control = PercentEncodeSet::c0_control();
inline constexpr PercentEncodeSet fragment = c0_control.with(" \"<>`");
inline constexpr PercentEncodeSet query = c0_control.with(" \"#<>");
inline constexpr PercentEncodeSet special_query = query.with("'");
inline constexpr PercentEncodeSet path = query.with("?^`{}");
inline constexpr PercentEncodeSet userinfo = path.with("/:;=@[\\]|");
inline constexpr PercentEncodeSet component = userinfo.with("$%&+,");
inline constexpr PercentEncodeSet form_urlencoded = component.with("!'()~");
}  // namespace encode_sets

// Appends `input` to `out`, each byte in `set` written as "%XX" (upper-case hex).
void append_percent_encoded(std::string& out, std::string_view input, const PercentEncodeSet& set);

// Appends one byte, percent-encoded when it is in `set`.
inline void append_percent_encoded(std::string& out, char c, const PercentEncodeSet& set) {
  append_percent_encoded(out, std::string_view(&c, 1), set);
}

// Percent-decodes bytes: "%" followed by two hex digits becomes that byte,
// anything else is kept as it is.
[[nodiscard]] std::string percent_decode(std::string_view input);

}  // namespace zenvaro::url
