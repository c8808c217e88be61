#pragma once

// The launcher page's files as the shell serves them on the local asset
// origin.

#include "policy/launcher_assets.hpp"
#include "shell/application.hpp"

namespace zenvaro::startup {

class LauncherAssetSource final : public shell::LocalAssets {
 public:
  [[nodiscard]] std::optional<shell::LocalAsset> find(std::string_view path) const override {
    const auto asset = policy::find_launcher_asset(path);
    if (!asset) return std::nullopt;
    return shell::LocalAsset{asset->bytes, asset->mime_type};
  }
  [[nodiscard]] const std::string& content_security_policy() const override {
    return policy::launcher_content_security_policy();
  }
};

}  // namespace zenvaro::startup
