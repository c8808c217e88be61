// The URL parser on any input, alone and against a base URL. Whatever parses
// serializes to printable ASCII that parses again to the same record.
//
// Input: the address; after the first line feed, a base URL for it.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "invariant.hpp"
#include "support/url/url.hpp"

namespace {

using zenvaro::fuzz::require;
namespace url = zenvaro::url;

bool printable_ascii(std::string_view text) {
  for (const char c : text) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

void check_round_trip(const url::Url& address) {
  const std::string href = address.href();
  require(printable_ascii(href), "a serialized URL is printable ASCII");
  const auto again = url::parse(href);
  require(again.has_value(), "a serialized URL parses");
  require(*again == address, "a serialized URL parses to the same record");
  require(again->href() == href, "serializing is stable");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = zenvaro::fuzz::as_text(data, size);
  const std::size_t line_end = text.find('\n');
  const std::string_view input = text.substr(0, line_end);

  if (const auto address = url::parse(input)) check_round_trip(*address);

  if (line_end == std::string_view::npos) return 0;
  const auto base = url::parse(text.substr(line_end + 1));
  if (!base) return 0;
  if (const auto address = url::parse(input, &*base)) check_round_trip(*address);
  return 0;
}
