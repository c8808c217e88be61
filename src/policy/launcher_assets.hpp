#pragma once

// The launcher page's files, embedded at build time and served from memory
// on the local asset origin.

#include <optional>

#include "support/url/url.hpp"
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

// The launcher's fragment for a service address: its path and query as written.
[[nodiscard]] std::string launcher_fragment(const url::Url& address);

// The launcher saying at once that the service isn't answering, with its
// "Try again" button, which opens the page the fragment names; it probes
// only when asked. The window shows it when it lost a page of the site.
[[nodiscard]] std::string launcher_waiting_address(std::string_view fragment);

}  // namespace zenvaro::policy
