#pragma once

// The one thing the loopback listener reads from a request head: the target
// of a GET over HTTP/1.x.

#include <optional>
#include <string_view>

namespace zenvaro::oauth {

// The request target when `head` (the bytes read, complete or not) starts
// with a request line "GET <target> HTTP/1.<x>" whose target starts with
// "/"; nothing otherwise. The request line ends at the first CRLF, or with
// the bytes read when there is none; it must be valid UTF-8. Parts are
// separated by single spaces, so doubled spaces leave an empty part.
[[nodiscard]] std::optional<std::string_view> callback_target(std::string_view head);

}  // namespace zenvaro::oauth
