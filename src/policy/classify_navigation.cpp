/*
 * Decides what happens to an address by its scheme first and, for http and https, by its host; on
 * the service's own hosts the port and path then settle it. The first matching rule wins, so the
 * order of the checks is part of the policy. An unknown scheme is blocked, while an unknown web
 * host goes to the external kind.
 */
#include "policy/classify_navigation.hpp"

#include <algorithm>
#include <array>

#include "config/config.hpp"
#include "policy/deep_link.hpp"
#include "policy/link_rules.hpp"
#include "support/url/form_urlencoded.hpp"

namespace zenvaro::policy {

namespace {

// Apple ID, Apple's identity management, Google and YouTube account sign-in.
constexpr std::array<std::string_view, 4> provider_hosts = {
    "appleid.apple.com", "idmsa.apple.com", "accounts.google.com", "accounts.youtube.com"};
// The payment provider and its Link wallet, matched as domains.
constexpr std::array<std::string_view, 2> payment_domains = {"stripe.com", "link.com"};

NavDecision with_address(NavKind kind, std::string address) {
  NavDecision decision;
  decision.kind = kind;
  decision.address = std::move(address);
  return decision;
}

NavDecision just(NavKind kind) { return with_address(kind, {}); }

NavDecision browser_sign_in(const url::Url& address) {
  const auto pairs = url::parse_form(address.query().value_or(""));
  NavDecision decision = just(NavKind::browser_sign_in);
  // Only the first provider pair is read and the match is exact, so "Apple", or facebook ahead of
  // google, leaves the provider unset.
  if (auto provider = url::first_form_value(pairs, "provider");
      provider && (*provider == "google" || *provider == "apple")) {
    decision.provider = std::move(*provider);
  }
  auto return_to = url::first_form_value(pairs, "return_to");
  // The path is checked after form decoding, so "%2F%2Fevil.example" is judged as "//evil.example"
  // and replaced by "/", as is a missing value.
  decision.return_to = return_to && is_safe_return_path(*return_to) ? std::move(*return_to) : "/";
  return decision;
}

NavDecision classify_service(const url::Url& address) {
  if (address.scheme() == "http") {
    url::Url secure = address;
    secure.set_protocol("https");
    // The port belonged to plain http and would be wrong for https, so http on port 8080 with path
    // /x becomes https with path /x and no port.
    secure.clear_port();
    return with_address(NavKind::navigate, secure.href());
  }
  // The parser drops a scheme's default port, so https with :443 passes on to the path rules and
  // :8443 stops here.
  if (address.port()) return with_address(NavKind::external, address.href());
  const std::string path = address.pathname();
  // Paths match exactly and by case: "/auth/login/" and "/AUTH/LOGOUT" are ordinary pages.
  if (path == "/auth/login") return browser_sign_in(address);
  if (path == "/auth/logout") return just(NavKind::sign_out);
  // The closing slash in each prefix keeps "/v1/outlet" inside the window.
  if (path.starts_with("/v1/out/") || path.starts_with("/download/")) {
    return with_address(NavKind::external, address.href());
  }
  return just(NavKind::allow);
}

NavDecision classify_web(const url::Url& address) {
  if (!address.host()) return just(NavKind::block);
  const std::string host = ascii_lower(*address.host());
  if (host == config::service_host || host == config::www_service_host()) {
    return classify_service(address);
  }
  // This has to come before the last return, which would otherwise pass loopback addresses on as
  // external.
  if (is_loopback_host(host)) return just(NavKind::block);
  if (std::find(provider_hosts.begin(), provider_hosts.end(), host) != provider_hosts.end()) {
    return with_address(NavKind::provider_page, address.href());
  }
  // A domain covers its subdomains, so checkout.stripe.com matches but notstripe.com does not.
  if (matches_domain(host, payment_domains)) return with_address(NavKind::checkout, address.href());
  return with_address(NavKind::external, address.href());
}

// The launcher is served from the shell's own scheme only. Nothing of ours
// answers the web form of the asset origin (a name under ".localhost"), which
// therefore meets the loopback rule like any other such name.
bool is_local_asset(const url::Url& address) {
  return address.scheme() == config::local_asset_scheme && address.host() == "localhost";
}

}  // namespace

NavDecision classify_navigation(const url::Url& address) {
  const std::string& scheme = address.scheme();
  if (scheme.empty()) return just(NavKind::block);
  if (is_local_asset(address)) return just(NavKind::allow);
  if (scheme == "about") {
    // The whole address is compared, so even "about:blank#x" is blocked.
    return just(address.href() == "about:blank" ? NavKind::allow : NavKind::block);
  }
  if (scheme == "blob") {
    // What follows "blob:" is itself a URL naming the origin that made the blob, so it is parsed
    // again and judged by that origin.
    auto inner = url::parse(address.pathname());
    return just(inner && is_service_url(*inner) ? NavKind::allow : NavKind::block);
  }
  if (scheme == "mailto" || scheme == "tel") return with_address(NavKind::external, address.href());
  if (scheme == config::deep_link_scheme) {
    auto target = deep_link_target(address);
    return target ? with_address(NavKind::navigate, target->href()) : just(NavKind::block);
  }
  if (scheme == "http" || scheme == "https") return classify_web(address);
  return just(NavKind::block);
}

NavDecision classify_navigation(std::string_view address) {
  auto parsed = url::parse(address);
  return parsed ? classify_navigation(*parsed) : just(NavKind::block);
}

}  // namespace zenvaro::policy
