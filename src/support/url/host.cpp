/*
 * Turns host text into its serialized form, or nullopt when it is refused. Brackets select IPv6
 * for either kind of URL, then opaque hosts branch off, and the rest are decoded, converted to
 * ASCII and tested for IPv4.
 */
#include "support/url/host.hpp"

#include <algorithm>

#include "support/url/checkers.hpp"
#include "support/url/ipv4.hpp"
#include "support/url/ipv6.hpp"
#include "support/url/percent_encoding.hpp"
#include "support/url/url.hpp"

namespace zenvaro::url::host {

std::optional<std::string> parse(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    // Also refuses a lone "[", so the size is at least 2 when the brackets are cut off.
    if (input.back() != ']') {
      return std::nullopt;
    }
    const auto address = ipv6::parse(input.substr(1, input.size() - 2));
    if (!address) {
      return std::nullopt;
    }
    return "[" + ipv6::serialize(*address) + "]";
  }
  if (is_opaque) {
    return parse_opaque(input);
  }
  // Steps 4-6: percent-decode, then domain to ASCII (which refuses
  // invalid UTF-8, as its U+FFFD replacement is disallowed).
  auto ascii_domain = domain_to_ascii(percent_decode(input));
  if (!ascii_domain) {
    return std::nullopt;
  }
  // Tested on the converted domain; once it ends in a number, a failed IPv4 parse refuses the host
  // instead of keeping it as a domain.
  if (ipv4::ends_in_a_number(*ascii_domain)) {
    const auto address = ipv4::parse(*ascii_domain);
    if (!address) {
      return std::nullopt;
    }
    return ipv4::serialize(*address);
  }
  return ascii_domain;
}

std::optional<std::string> parse_opaque(std::string_view input) {
  if (std::any_of(input.begin(), input.end(), checkers::is_forbidden_host_code_point)) {
    return std::nullopt;
  }
  std::string out;
  out.reserve(input.size());
  append_percent_encoded(out, input, encode_sets::c0_control);
  return out;
}

}  // namespace zenvaro::url::host
