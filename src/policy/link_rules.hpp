#pragma once

// Predicates shared by the navigation policy, deep links and sign-in.
// All of them are pure and safe to call from any thread.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "support/url/url.hpp"

namespace zenvaro::policy {

// https, no explicit port, host exactly the service host or its www. form.
[[nodiscard]] bool is_service_url(const url::Url& address);
// The same for an address in text; one that does not parse is not.
[[nodiscard]] bool is_service_address(std::string_view address);

// Lower-cases ASCII letters only; everything else stays as it is.
[[nodiscard]] std::string ascii_lower(std::string_view text);

// `host` must already be lower-cased by the caller.
[[nodiscard]] bool is_loopback_host(std::string_view host);

// The host equals one of the domains or is a subdomain of one.
[[nodiscard]] bool matches_domain(std::string_view host, std::span<const std::string_view> domains);

// A same-site path that a sign-in may return to.
[[nodiscard]] bool is_safe_return_path(std::string_view path);

// Turns a path (with optional query) that arrived from outside the window into
// an address on the site, or refuses it.
[[nodiscard]] std::optional<url::Url> safe_site_url(std::string_view path_and_query,
                                                    const std::optional<std::string>& fragment);

}  // namespace zenvaro::policy
