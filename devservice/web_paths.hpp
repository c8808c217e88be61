#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zenvaro::devservice {

// A return path the site will redirect to: a path on this site and nothing
// else (no scheme, no "//" or "/\" that a browser reads as another host, no
// control characters). Anything else becomes "/". Bytes outside ASCII are
// percent-encoded so the path is a valid Location value.
[[nodiscard]] std::string safe_return_path(std::string_view text);

// The value of a cookie in a Cookie request header.
[[nodiscard]] std::optional<std::string> cookie_value(std::string_view header, std::string_view name);

// Set-Cookie values that start and end the web session.
[[nodiscard]] std::string session_cookie_set(std::string_view session);
[[nodiscard]] std::string session_cookie_clear();

// The path with `return_to` as its form-encoded query.
[[nodiscard]] std::string with_return_to(std::string_view path, std::string_view return_to);

}  // namespace zenvaro::devservice
