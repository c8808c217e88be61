#pragma once

// IPv6 hosts (URL Standard, "IPv6 parser" and "IPv6 serializer"). The
// input and output are without the square brackets.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zenvaro::url::ipv6 {

using Address = std::array<std::uint16_t, 8>;

[[nodiscard]] std::optional<Address> parse(std::string_view input);

// Lower-case hex pieces, the first longest run of two or more zero pieces
// compressed to "::".
[[nodiscard]] std::string serialize(const Address& address);

}  // namespace zenvaro::url::ipv6
