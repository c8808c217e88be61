#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

namespace zenvaro::session {
class CurlEngine;
}

namespace zenvaro::self_check {

// GET with libcurl's default settings (system CA store, proxy variables),
// bounded by `limit`, carried by `engine`; the body of any answer, or
// nothing on a transport failure.
[[nodiscard]] boost::asio::awaitable<std::optional<std::string>> plain_http_get(
    std::shared_ptr<session::CurlEngine> engine, std::string address, std::chrono::seconds limit);

}  // namespace zenvaro::self_check
