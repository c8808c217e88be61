/*
 * Answers requests for the launcher's files from the embedded table and builds the policy and
 * addresses that go with them. The service page to open travels in the fragment, which is appended
 * as given, so callers pass it already encoded.
 */
#include "policy/launcher_assets.hpp"

#include "config/config.hpp"
#include "policy/launcher_embedded.hpp"

namespace zenvaro::policy {

std::optional<LauncherAsset> find_launcher_asset(std::string_view path) {
  if (!path.starts_with('/')) return std::nullopt;
  path.remove_prefix(1);
  for (const auto& file : embedded::launcher_files) {
    if (file.name == path) return LauncherAsset{file.bytes, file.mime_type};
  }
  return std::nullopt;
}

const std::string& launcher_content_security_policy() {
  static const std::string value = [] {
    std::string policy = config::content_security_policy();
    // The search for ';' starts at script-src, so the hash becomes that directive's last source.
    // The configured policy must end script-src with a ';', because inserting at npos throws.
    const auto directive_end = policy.find(';', policy.find("script-src "));
    policy.insert(directive_end,
                  " 'sha256-" + std::string(embedded::launcher_script_sha256) + "'");
    return policy;
  }();
  return value;
}

std::string launcher_page_address(std::string_view fragment) {
  return std::string(config::local_asset_scheme) + "://localhost/index.html#" +
         std::string(fragment);
}

std::string launcher_fragment(const url::Url& address) {
  std::string fragment = address.pathname();
  if (address.query()) fragment += "?" + *address.query();
  return fragment;
}

std::string launcher_waiting_address(std::string_view fragment) {
  return std::string(config::local_asset_scheme) + "://localhost/index.html?waiting#" + std::string(fragment);
}

}  // namespace zenvaro::policy
