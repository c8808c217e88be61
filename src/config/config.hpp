#pragma once

// Build-time constants of the client. Every value here is fixed when the
// program is built; nothing at run time overrides them.

#include <array>
#include <string>
#include <string_view>

#include "config/build_config.hpp"

namespace zenvaro::config {

inline constexpr std::string_view service_host = build::service_host;
inline constexpr std::string_view product_name = "Zenvaro";
inline constexpr std::string_view app_version = build::app_version;
inline constexpr std::string_view app_id = "app.zenvaro.desktop";
inline constexpr std::string_view deep_link_scheme = "zenvaro";
// Prefix by which a user agent is recognised as already carrying our token.
inline constexpr std::string_view user_agent_marker = "ZenvaroWindows/";
inline constexpr std::string_view window_state_file = ".window-state.json";
// "nsis", "msi", or empty when this copy's packaging is unknown.
inline constexpr std::string_view packaging_kind = build::packaging_kind;

// Where the window shell serves the launcher's files: a scheme of its own with
// the host "localhost".
inline constexpr std::string_view local_asset_scheme = "zenvaro-asset";

inline constexpr std::array<std::string_view, 4> launcher_files = {
    "index.html", "launcher.js", "launcher.css", "mark.svg"};

// "https://" + service host: scheme and host, no port, no path.
[[nodiscard]] const std::string& service_origin();
// "www." + service host, accepted as the service but never used to build addresses.
[[nodiscard]] const std::string& www_service_host();
// "ZenvaroWindows/" + version.
[[nodiscard]] const std::string& user_agent_token();
// The user agent of the service's HTTP API client.
[[nodiscard]] const std::string& http_user_agent();
// The launcher's content security policy, without the script hash source.
[[nodiscard]] const std::string& content_security_policy();
[[nodiscard]] const std::string& update_endpoint();
// The update component's own user agent: its name and version.
[[nodiscard]] const std::string& updater_user_agent();

// Turns a path into an address on the service; anything that would leave
// the service yields the origin root.
[[nodiscard]] std::string site_url(std::string_view path);

}  // namespace zenvaro::config
