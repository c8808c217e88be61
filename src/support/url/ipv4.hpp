#pragma once

// IPv4 hosts (URL Standard, "IPv4 parser"): decimal, octal and hexadecimal
// parts, one to four of them, the last one filling the remaining bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zenvaro::url::ipv4 {

// The "ends in a number checker": decides whether a domain is parsed as IPv4.
[[nodiscard]] bool ends_in_a_number(std::string_view domain);

[[nodiscard]] std::optional<std::uint32_t> parse(std::string_view input);

[[nodiscard]] std::string serialize(std::uint32_t address);

}  // namespace zenvaro::url::ipv4
