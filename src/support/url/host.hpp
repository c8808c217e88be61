#pragma once

// The URL Standard's host parser. Hosts are kept serialized: a domain,
// a dotted IPv4 address, "[" IPv6 "]", an opaque host or the empty host.

#include <optional>
#include <string>
#include <string_view>

namespace zenvaro::url::host {

// `is_opaque` is true for URLs whose scheme is not special.
[[nodiscard]] std::optional<std::string> parse(std::string_view input, bool is_opaque);

// The opaque-host parser: forbidden host code points fail, the rest is
// percent-encoded with the C0 control percent-encode set.
[[nodiscard]] std::optional<std::string> parse_opaque(std::string_view input);

}  // namespace zenvaro::url::host
