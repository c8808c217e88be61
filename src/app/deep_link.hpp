#pragma once

// Addresses of the "zenvaro" scheme: zenvaro://path and zenvaro://open?url=...

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/url/url.hpp"

namespace zenvaro::app {

// The service address that a deep link opens, or nothing.
[[nodiscard]] std::optional<url::Url> deep_link_target(const url::Url& address);

// The command-line rule: exactly one argument after the program name that
// parses as an absolute zenvaro: address, answered as the parser serializes
// it. `arguments` includes the program name.
[[nodiscard]] std::optional<std::string> command_line_deep_link(const std::vector<std::string>& arguments);

// The first service address among deep-link strings, as the start-up and the
// deep-link event read them; nothing when none maps to the service.
[[nodiscard]] std::optional<url::Url> first_deep_link_target(const std::vector<std::string>& links);

}  // namespace zenvaro::app
