#pragma once

#include <filesystem>
#include <memory>

#include <httplib.h>

#include "control_routes.hpp"
#include "service.hpp"

namespace zenvaro::devservice {

// The service over TLS, or nullptr when the certificate or key does not load.
[[nodiscard]] std::unique_ptr<httplib::Server> make_https_server(Service& service, const std::filesystem::path& cert,
                                                                 const std::filesystem::path& key);

// The same routes over plain HTTP, for tests on loopback.
[[nodiscard]] std::unique_ptr<httplib::Server> make_plain_server(Service& service);

[[nodiscard]] std::unique_ptr<httplib::Server> make_control_server(Service& service, ListenSwitch listen_switch);

}  // namespace zenvaro::devservice
