/*
 * Builds the client's fixed strings from the build's host and version, and turns paths into
 * addresses on the service. Each string is a function-local static, put together on the first call
 * and returned by reference, so one can be built from another whatever the order of initialisation
 * across translation units. site_url resolves a path against the parsed origin and gives the
 * origin root for what it does not accept.
 */
#include "config/config.hpp"

#include <cstdio>
#include <cstdlib>

#include "support/url/url.hpp"

namespace zenvaro::config {

const std::string& service_origin() {
  static const std::string value = "https://" + std::string(service_host);
  return value;
}

const std::string& www_service_host() {
  static const std::string value = "www." + std::string(service_host);
  return value;
}

const std::string& user_agent_token() {
  static const std::string value = std::string(user_agent_marker) + std::string(app_version);
  return value;
}

const std::string& http_user_agent() {
  static const std::string value = user_agent_token() + " (Windows app; +" + service_origin() + ")";
  return value;
}

const std::string& content_security_policy() {
  static const std::string value =
      "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
      "connect-src " + service_origin() +
      "; frame-src 'none'; object-src 'none'; base-uri 'none'; form-action 'none'";
  return value;
}

const std::string& update_endpoint() {
  static const std::string value = service_origin() + "/download/windows/latest.json";
  return value;
}

const std::string& updater_user_agent() {
  static const std::string value = "zenvaro-updater/" + std::string(app_version);
  return value;
}

namespace {

// An origin that does not parse ends the process here, so site_url can use the reference without a
// check.
const url::Url& service_base() {
  static const url::Url base = [] {
    auto parsed = url::parse(service_origin());
    if (!parsed) {
      std::fputs("ORIGIN is a valid URL\n", stderr);
      std::abort();
    }
    return *parsed;
  }();
  return base;
}

}  // namespace

std::string site_url(std::string_view path) {
  const url::Url& base = service_base();
  // "//host" would name another host, and URL parsing for https reads a backslash as a slash.
  // "sets" is refused too, not resolved as "/sets".
  if (path.empty() || path.front() != '/' || path.starts_with("//") ||
      path.find('\\') != std::string_view::npos) {
    return base.href();
  }
  auto resolved = url::parse(path, &base);
  // The parser drops tabs and newlines, so "/\t/host" can still turn
  // scheme-relative: only the same host, https and no port are accepted.
  if (!resolved || resolved->scheme() != "https" || resolved->host() != base.host() ||
      resolved->port().has_value()) {
    return base.href();
  }
  return resolved->href();
}

}  // namespace zenvaro::config
