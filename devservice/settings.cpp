/*
 * Turns JSON patches into checked settings and settings back into JSON, and keeps the current set
 * for all request threads. A patch works on a copy, which the store takes over only when every
 * member was accepted. One mutex guards the stored settings, and readers get a copy. The path
 * check is a pure function of the mode it is given.
 */
#include "settings.hpp"

#include <string>

namespace zenvaro::devservice {
namespace {

// One day: 24 * 60 * 60 seconds.
constexpr int max_token_lifetime = 86400;
// Counted in bytes, not characters.
constexpr std::size_t max_page_script = 65536;

std::string_view paths_name(OAuthPaths paths) {
  switch (paths) {
    case OAuthPaths::oauth: return "oauth";
    case OAuthPaths::v1: return "v1";
    case OAuthPaths::both: break;
  }
  return "both";
}

}  // namespace

// Since current is a copy, a refusal halfway through leaves the caller's settings alone:
// {"auto_approve":true,"colour":"red"} changes nothing. An empty object succeeds and returns the
// settings as they were.
Outcome<Settings> apply_settings_patch(Settings current, const nlohmann::json& patch) {
  if (!patch.is_object()) {
    return fail(std::string("settings must be a JSON object"));
  }
  for (const auto& [name, value] : patch.items()) {
    const auto want_bool = [&](bool& field) -> std::optional<std::string> {
      if (!value.is_boolean()) {
        return name + " must be true or false";
      }
      field = value.get<bool>();
      return std::nullopt;
    };
    std::optional<std::string> problem;
    if (name == "email_signin") {
      problem = want_bool(current.email_signin);
    } else if (name == "web_providers") {
      problem = want_bool(current.web_providers);
    } else if (name == "auto_approve") {
      problem = want_bool(current.auto_approve);
    } else if (name == "oauth_paths") {
      // A value that isn't a string equals none of these names and ends in the same error.
      if (value == "both") {
        current.oauth_paths = OAuthPaths::both;
      } else if (value == "oauth") {
        current.oauth_paths = OAuthPaths::oauth;
      } else if (value == "v1") {
        current.oauth_paths = OAuthPaths::v1;
      } else {
        problem = "oauth_paths must be \"both\", \"oauth\" or \"v1\"";
      }
    } else if (name == "token_lifetime_seconds") {
      // The type is tested first, so 60.0 and "60" are refused. The range is checked in 64 bits,
      // before the value is narrowed to int.
      if (!value.is_number_integer() || value.get<std::int64_t>() < 0 ||
          value.get<std::int64_t>() > max_token_lifetime) {
        problem = "token_lifetime_seconds must be an integer from 0 to " + std::to_string(max_token_lifetime);
      } else {
        current.token_lifetime_seconds = value.get<int>();
      }
    } else if (name == "page_script") {
      // "</" would end the script element early.
      if (!value.is_string() || value.get_ref<const std::string&>().size() > max_page_script ||
          value.get_ref<const std::string&>().find("</") != std::string::npos) {
        problem = "page_script must be a string of at most " + std::to_string(max_page_script) +
                  " bytes without \"</\"";
      } else {
        current.page_script = value.get<std::string>();
      }
    } else {
      problem = "unknown setting " + name;
    }
    if (problem) {
      return fail(std::move(*problem));
    }
  }
  return current;
}

// Uses the names that a patch accepts, so this output can be sent back as a patch.
nlohmann::json settings_json(const Settings& settings) {
  return {{"email_signin", settings.email_signin},
          {"web_providers", settings.web_providers},
          {"auto_approve", settings.auto_approve},
          {"oauth_paths", paths_name(settings.oauth_paths)},
          {"token_lifetime_seconds", settings.token_lifetime_seconds},
          {"page_script", settings.page_script}};
}

// Anything outside "/v1/oauth/" counts as the plain family, so callers should pass only OAuth
// paths.
bool oauth_path_open(OAuthPaths paths, std::string_view path) {
  const bool v1 = path.starts_with("/v1/oauth/");
  switch (paths) {
    case OAuthPaths::oauth: return !v1;
    case OAuthPaths::v1: return v1;
    case OAuthPaths::both: break;
  }
  return true;
}

Settings SettingsStore::get() const {
  const std::lock_guard lock(mutex_);
  return settings_;
}

// The lock covers reading, checking and storing, so two patches at once can't overwrite each
// other's changes.
Outcome<Settings> SettingsStore::patch(const nlohmann::json& patch) {
  const std::lock_guard lock(mutex_);
  auto next = apply_settings_patch(settings_, patch);
  if (next) {
    settings_ = next.value();
  }
  return next;
}

void SettingsStore::reset() {
  const std::lock_guard lock(mutex_);
  settings_ = Settings{};
}

}  // namespace zenvaro::devservice
