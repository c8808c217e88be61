#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

namespace zenvaro::session {
class CurlEngine;
}

namespace zenvaro::self_check {

// The probe reads the service's list of sign-in providers, a few dozen
// bytes of JSON: 64 KiB is far past any such list.
inline constexpr std::size_t plain_http_answer_cap = std::size_t{64} << 10;

// GET with libcurl's default settings (the system's trusted authorities,
// proxy variables), bounded by `limit`, carried by `engine`; the body of any
// answer, or nothing on a transport failure or an answer past the cap.
[[nodiscard]] boost::asio::awaitable<std::optional<std::string>> plain_http_get(
    std::shared_ptr<session::CurlEngine> engine, std::string address, std::chrono::seconds limit);

}  // namespace zenvaro::self_check
