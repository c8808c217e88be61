#include "support/url/percent_encoding.hpp"

#include "support/url/checkers.hpp"

namespace zenvaro::url {

void append_percent_encoded(std::string& out, std::string_view input, const PercentEncodeSet& set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::size_t plain_start = 0;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const char c = input[i];
    if (!set.contains(c)) {
      continue;
    }
    // Copy runs of bytes that stay as they are in one go.
    out.append(input.substr(plain_start, i - plain_start));
    const auto byte = static_cast<unsigned char>(c);
    out.push_back('%');
    out.push_back(kHex[byte >> 4U]);
    out.push_back(kHex[byte & 0xFU]);
    plain_start = i + 1;
  }
  out.append(input.substr(plain_start));
}

std::string percent_decode(std::string_view input) {
  const auto percent = input.find('%');
  if (percent == std::string_view::npos) {
    return std::string(input);
  }
  std::string output(input.substr(0, percent));
  output.reserve(input.size());
  for (std::size_t i = percent; i < input.size(); ++i) {
    const char c = input[i];
    if (c == '%' && i + 2 < input.size() && checkers::is_ascii_hex_digit(input[i + 1]) &&
        checkers::is_ascii_hex_digit(input[i + 2])) {
      output.push_back(static_cast<char>(checkers::hex_value(input[i + 1]) * 16 + checkers::hex_value(input[i + 2])));
      i += 2;
    } else {
      output.push_back(c);
    }
  }
  return output;
}

}  // namespace zenvaro::url
