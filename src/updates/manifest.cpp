/*
 * Turns the body of an update response into a checked Manifest, then picks from it the download
 * that suits this copy of the program. read_manifest() checks the JSON members first and their
 * values afterwards, and stops at the first failure, so a Manifest it returns has a parsed version
 * and absolute URLs. select_installer() relies on that and parses nothing again; it only decides
 * which url and signature pair applies, and reports a missing one as a Failure.
 */
#include "updates/manifest.hpp"

#include <vector>

#include "support/json/object_reader.hpp"
#include "support/json/strict_parse.hpp"
#include "support/url/url.hpp"

namespace zenvaro::updates {
namespace {

constexpr std::string_view platform_prefix = "windows-x86_64";
// The Debian package of this machine's architecture.
#if defined(__x86_64__)
constexpr std::string_view debian_package_key = "linux-x86_64-deb";
#elif defined(__aarch64__)
constexpr std::string_view debian_package_key = "linux-aarch64-deb";
#else
#error "no release of the Debian package for this architecture"
#endif

bool is_absolute_url(const std::string& text) { return url::parse(text).has_value(); }

// One entry of "platforms"; both members are required.
json::Decoded<InstallerEntry> read_entry(const nlohmann::json& value) {
  json::ObjectReader reader(value);
  InstallerEntry entry;
  entry.url = reader.required_string("url");
  entry.signature = reader.required_string("signature");
  // The URL is looked at only while the reader is still ok, so a missing member is reported as
  // such and not as a bad URL.
  if (reader.ok() && !is_absolute_url(entry.url)) reader.fail("invalid value for `url`: not an absolute URL");
  return reader.finish(std::move(entry));
}

}  // namespace

Outcome<Manifest> read_manifest(std::string_view body) {
  const auto parsed = json::parse_strict_json(body);
  if (!parsed) return Failure{parsed.error().message};
  json::ObjectReader reader(*parsed);
  Manifest manifest;
  manifest.version_text = reader.required_string({"version", "name"});
  manifest.notes = reader.string_or_null("notes");
  const auto pub_date = reader.string_or_null("pub_date");
  const nlohmann::json* platforms = reader.object_or_null("platforms");
  manifest.url = reader.string_or_null("url");
  manifest.signature = reader.string_or_null("signature");
  // finish(0) serves only to take out the recorded error; the 0 is a filler that is never used.
  if (!reader.ok()) return Failure{reader.finish(0).error().message};

  // Only the view is shortened: "vv1.2.3" is parsed as 1.2.3, while version_text keeps the text as
  // it came.
  std::string_view version = manifest.version_text;
  while (version.starts_with('v')) version.remove_prefix(1);
  const auto semantic = semver::parse(version);
  if (!semantic) {
    return Failure{"invalid value for `version`: \"" + manifest.version_text + "\" is not a semantic version"};
  }
  manifest.version = *semantic;
  // An absent or null date leaves the field empty, but a date that is given must parse.
  if (pub_date) {
    manifest.pub_date = time::parse_rfc3339(*pub_date);
    if (!manifest.pub_date) {
      return Failure{"invalid value for `pub_date`: \"" + *pub_date + "\" is not an RFC 3339 date-time"};
    }
  }
  if (manifest.url && !is_absolute_url(*manifest.url)) {
    return Failure{"invalid value for `url`: not an absolute URL"};
  }
  // An empty object still sets manifest.platforms, to an empty map, and select_installer() then
  // does not turn to the top-level pair. One bad entry fails the whole manifest, whichever
  // platform it is for.
  if (platforms != nullptr) {
    std::map<std::string, InstallerEntry, std::less<>> entries;
    for (const auto& [key, value] : platforms->items()) {
      auto entry = read_entry(value);
      if (!entry) return Failure{"platforms." + key + ": " + entry.error().message};
      entries.emplace(key, std::move(*entry));
    }
    manifest.platforms = std::move(entries);
  }
  return manifest;
}

Outcome<SelectedInstaller> select_installer(const Manifest& manifest, std::string_view packaging_kind) {
  const bool debian = packaging_kind == "deb";
  if (manifest.platforms) {
    std::vector<std::string> keys;
    if (debian) {
      keys.emplace_back(debian_package_key);
    } else {
      // The first match wins, so the more specific key goes first: a kind "x" tries
      // "windows-x86_64-x", then "windows-x86_64".
      if (!packaging_kind.empty()) keys.push_back(std::string(platform_prefix) + "-" + std::string(packaging_kind));
      keys.emplace_back(platform_prefix);
    }
    for (const std::string& key : keys) {
      if (const auto found = manifest.platforms->find(key); found != manifest.platforms->end()) {
        return SelectedInstaller{key, found->second};
      }
    }
    std::string tried;
    for (const std::string& key : keys) tried += (tried.empty() ? "`" : ", `") + key + "`";
    return Failure{"the platform " + tried + " was not found on the response `platforms` object"};
  }
  // A manifest without "platforms" serves the Windows installer alone.
  if (debian) return Failure{"the platform `" + std::string(debian_package_key) + "` was not found on the response"};
  // Both fields may be absent while reading, since a manifest with platforms needs neither; here
  // they become required.
  if (!manifest.url) return Failure{"the `url` field was not set on the updater response"};
  if (!manifest.signature) return Failure{"the `signature` field was not set on the updater response"};
  return SelectedInstaller{"", InstallerEntry{*manifest.url, *manifest.signature}};
}

}  // namespace zenvaro::updates
