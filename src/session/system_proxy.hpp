#pragma once

// This desktop's own proxy settings, as GIO's default proxy resolver reports
// them for an address. Blocks: call it on a thread for blocking work.

#include <optional>
#include <string>

namespace zenvaro::session {

// The proxy for `address` as a URL libcurl understands ("http://host:port",
// "socks5://host:port"), or nothing for a direct connection or when the
// resolver cannot tell.
[[nodiscard]] std::optional<std::string> system_proxy_for(const std::string& address);

}  // namespace zenvaro::session
