#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "outcome.hpp"

namespace zenvaro::devservice {

// Which of the two OAuth path families answer; the other answers 404.
enum class OAuthPaths { both, oauth, v1 };

struct Settings {
  bool email_signin = true;
  bool web_providers = true;
  bool auto_approve = false;
  OAuthPaths oauth_paths = OAuthPaths::both;
  int token_lifetime_seconds = 3600;
  // Script source every site page runs at its end, for drivers that walk the
  // site through the window (the soak benchmark); none when empty.
  std::string page_script;
};

// Applies a JSON object of switches to a copy of `current`; unknown members
// and values of the wrong type are refused with the reason.
[[nodiscard]] Outcome<Settings> apply_settings_patch(Settings current, const nlohmann::json& patch);

[[nodiscard]] nlohmann::json settings_json(const Settings& settings);

// Whether a path of the OAuth endpoints answers, for "/oauth/..." and "/v1/oauth/..." paths.
[[nodiscard]] bool oauth_path_open(OAuthPaths paths, std::string_view path);

class SettingsStore {
 public:
  [[nodiscard]] Settings get() const;
  [[nodiscard]] Outcome<Settings> patch(const nlohmann::json& patch);
  void reset();

 private:
  mutable std::mutex mutex_;
  Settings settings_;
};

}  // namespace zenvaro::devservice
