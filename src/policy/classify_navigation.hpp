#pragma once

#include <string_view>

#include "policy/nav_decision.hpp"
#include "support/url/url.hpp"

namespace zenvaro::policy {

// The one decision for every top-level navigation and new-window request.
// Pure: it depends on the address alone.
[[nodiscard]] NavDecision classify_navigation(const url::Url& address);
// An address that does not parse has no scheme and is blocked.
[[nodiscard]] NavDecision classify_navigation(std::string_view address);

}  // namespace zenvaro::policy
