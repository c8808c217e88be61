#pragma once

// Addresses of the "zenvaro" scheme: zenvaro://path and zenvaro://open?url=...

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/url/url.hpp"

namespace zenvaro::policy {

// The service address that a deep link opens, or nothing.
[[nodiscard]] std::optional<url::Url> deep_link_target(const url::Url& address);

// The command-line rule: exactly one argument after the program name that
// parses as an absolute zenvaro: address. `arguments` includes the program
// name.
[[nodiscard]] std::optional<url::Url> command_line_deep_link(const std::vector<std::string>& arguments);

}  // namespace zenvaro::policy
