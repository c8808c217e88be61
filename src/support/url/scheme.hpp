#pragma once

// Special schemes and their default ports (URL Standard, "special scheme").

#include <cstdint>
#include <optional>
#include <string_view>

namespace zenvaro::url::scheme {

enum class Type : std::uint8_t { http, https, ws, wss, ftp, file, not_special };

[[nodiscard]] Type type_of(std::string_view scheme);

[[nodiscard]] inline bool is_special(std::string_view scheme) { return type_of(scheme) != Type::not_special; }

// The default port of a special scheme; none for "file" and non-special schemes.
[[nodiscard]] std::optional<std::uint16_t> default_port(std::string_view scheme);

}  // namespace zenvaro::url::scheme
