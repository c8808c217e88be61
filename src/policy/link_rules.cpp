/*
 * Holds the tests for what belongs to the service and the one route by which outside text becomes
 * a site address. safe_site_url checks the raw path first, then parses it and requires the same
 * path back, so what was checked is what gets opened. It finishes with is_service_url, the same
 * test used for addresses in text.
 */
#include "policy/link_rules.hpp"

#include <algorithm>
#include <array>

#include "config/config.hpp"
#include "support/encoding/utf8.hpp"

namespace zenvaro::policy {

namespace {

constexpr std::array<std::string_view, 8> reserved_first_segments = {
    "auth", "oauth", "admin", "v1", "dev", "_app", "api", "download"};

// True for C0 controls, DEL and the C1 controls U+0080..U+009F.
bool has_control_character(std::string_view text) {
  // Works on code points because a byte such as 0x85 is a control only as U+0085; it is also the
  // second byte of U+00C5, a plain letter. Each step must be at least one byte long for the loop
  // to end.
  while (!text.empty()) {
    const encoding::Utf8Step step = encoding::next_utf8(text);
    const char32_t c = step.code_point;
    if (c < 0x20 || c == 0x7f || (c >= 0x80 && c <= 0x9f)) return true;
    text.remove_prefix(step.length);
  }
  return false;
}

}  // namespace

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  });
  return out;
}

bool is_service_url(const url::Url& address) {
  if (address.scheme() != "https" || address.port().has_value() || !address.host()) return false;
  const std::string& host = *address.host();
  return host == config::service_host || host == config::www_service_host();
}

bool is_service_address(std::string_view address) {
  const auto parsed = url::parse(address);
  return parsed && is_service_url(*parsed);
}

bool is_loopback_host(std::string_view host) {
  return host == "localhost" || (host.size() >= 10 && host.ends_with(".localhost")) ||
         host == "::1" || host == "[::1]" || (host.size() >= 4 && host.starts_with("127.")) ||
         host == "0.0.0.0";
}

bool matches_domain(std::string_view host, std::span<const std::string_view> domains) {
  // The dot before the suffix keeps "mypay.example" from matching "pay.example". The length
  // comparison comes first so that the index can't wrap below zero.
  return std::any_of(domains.begin(), domains.end(), [host](std::string_view domain) {
    return host == domain ||
           (host.size() > domain.size() && host.ends_with(domain) &&
            host[host.size() - domain.size() - 1] == '.');
  });
}

bool is_safe_return_path(std::string_view path) {
  if (path.empty() || path.front() != '/') return false;
  // Browsers read "//x" and "/\x" as the start of another host, not as a path.
  if (path.size() > 1 && (path[1] == '/' || path[1] == '\\')) return false;
  return !has_control_character(path);
}

std::optional<url::Url> safe_site_url(std::string_view path_and_query,
                                      const std::optional<std::string>& fragment) {
  const std::string_view path = path_and_query.substr(0, path_and_query.find('?'));
  if (path.empty() || path.front() != '/' || path.starts_with("//") ||
      path.find('\\') != std::string_view::npos || has_control_character(path)) {
    return std::nullopt;
  }
  const std::string lowered = ascii_lower(path);
  // These encoded forms would slip past the segment walk below and could become dots or separators
  // once decoded. Searching the lower-cased copy covers %2F as well as %2f.
  for (std::string_view encoded : {"%2e", "%2f", "%5c"}) {
    if (lowered.find(encoded) != std::string::npos) return std::nullopt;
  }
  std::string_view first_segment;
  // For "/auth/login" the first pass takes "auth" from 1 up to the slash at 5, and the second
  // takes "login" and stops. For "/" the only segment is empty, which is allowed.
  for (std::size_t start = 1, index = 0;; ++index) {
    const std::size_t end = path.find('/', start);
    const std::string_view segment = path.substr(start, end == std::string_view::npos ? end : end - start);
    if (segment == "." || segment == "..") return std::nullopt;
    if (index == 0) first_segment = segment;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  const std::string first = ascii_lower(first_segment);
  if (std::find(reserved_first_segments.begin(), reserved_first_segments.end(), first) !=
      reserved_first_segments.end()) {
    return std::nullopt;
  }
  auto joined = url::parse(config::site_url(path_and_query));
  // Anything the parser rewrote (spaces, quotes, non-ASCII...) is refused.
  if (!joined || joined->pathname() != path) return std::nullopt;
  joined->set_fragment(fragment);
  if (!is_service_url(*joined)) return std::nullopt;
  return joined;
}

}  // namespace zenvaro::policy
