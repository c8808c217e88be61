#pragma once

// The launcher page's files, embedded at build time and served from memory
// on the local asset origin.

#include <optional>
#include <string>
#include <string_view>

namespace zenvaro::policy {

struct LauncherAsset {
  std::string_view bytes;
  std::string_view mime_type;  // e.g. "text/html; charset=utf-8"
};

// Looks a file up by the path of a local asset address ("/index.html");
// nothing for any other path.
[[nodiscard]] std::optional<LauncherAsset> find_launcher_asset(std::string_view path);

// The launcher's content security policy: the configured policy with
// script-src extended by the "sha256-" source of launcher.js.
[[nodiscard]] const std::string& launcher_content_security_policy();

// The first page of the window: the launcher on the local asset origin with
// the fragment naming the service page to open ("/sets?x=1").
[[nodiscard]] std::string launcher_page_address(std::string_view fragment);

}  // namespace zenvaro::policy
