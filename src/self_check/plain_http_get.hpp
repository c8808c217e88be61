#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace zenvaro::self_check {

// GET with libcurl's default settings (system CA store, proxy variables),
// bounded by `limit`; the body of any answer, or nothing on a transport failure.
// Blocks: run it on a thread for blocking work.
[[nodiscard]] std::optional<std::string> plain_http_get(const std::string& address, std::chrono::seconds limit);

}  // namespace zenvaro::self_check
