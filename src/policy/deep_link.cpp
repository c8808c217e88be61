#include "policy/deep_link.hpp"

#include "config/config.hpp"
#include "policy/link_rules.hpp"
#include "support/url/form_urlencoded.hpp"

namespace zenvaro::policy {

namespace {

std::optional<url::Url> open_form_target(const url::Url& address) {
  const auto pairs = url::parse_form(address.query().value_or(""));
  const auto value = url::first_form_value(pairs, "url");
  if (!value) return std::nullopt;
  const auto target = url::parse(*value);
  if (!target || !is_service_url(*target)) return std::nullopt;
  std::string path = target->pathname();
  if (target->query()) path.append("?").append(*target->query());
  return safe_site_url(path, target->fragment());
}

}  // namespace

std::optional<url::Url> deep_link_target(const url::Url& address) {
  if (address.scheme() != config::deep_link_scheme) return std::nullopt;
  const std::string path = address.pathname();
  if (address.host() == "open" && (path.empty() || path == "/")) return open_form_target(address);

  std::string target;
  if (address.host() && !address.host()->empty()) target.append("/").append(*address.host());
  if (!path.empty() && path != "/") {
    if (path.front() != '/') target.push_back('/');
    target.append(path);
  }
  if (target.empty()) target.push_back('/');
  if (address.query()) target.append("?").append(*address.query());
  return safe_site_url(target, address.fragment());
}

std::optional<url::Url> command_line_deep_link(const std::vector<std::string>& arguments) {
  if (arguments.size() != 2) return std::nullopt;
  auto parsed = url::parse(arguments[1]);
  if (!parsed || parsed->scheme() != config::deep_link_scheme) return std::nullopt;
  return parsed;
}

}  // namespace zenvaro::policy
