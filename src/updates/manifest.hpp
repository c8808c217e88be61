#pragma once

// The release manifest the update endpoint answers: a JSON object whose
// unknown members are ignored.
//
//   version (or name)      string, a semantic version (leading "v"s allowed)
//   notes                  string or null
//   pub_date               string (RFC 3339 date-time) or null
//   platforms              object or null: platform key -> {url, signature}
//   url, signature         strings or null, for a manifest of one platform

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "support/semver/version.hpp"
#include "support/time/rfc3339.hpp"
#include "updates/outcome.hpp"

namespace zenvaro::updates {

struct InstallerEntry {
  std::string url;
  std::string signature;  // base64 of a minisign signature file
};

struct Manifest {
  std::string version_text;  // as announced
  semver::Version version;
  std::optional<std::string> notes;
  std::optional<time::DateTime> pub_date;
  std::optional<std::map<std::string, InstallerEntry, std::less<>>> platforms;
  std::optional<std::string> url;
  std::optional<std::string> signature;
};

// The manifest in `body`, or the reader's description of its first fault.
[[nodiscard]] Outcome<Manifest> read_manifest(std::string_view body);

// The installer for this build: with "platforms", the entry under
// "windows-x86_64-<packaging kind>" (when the kind is known), else under
// "windows-x86_64"; without it, the top-level url and signature. The key is
// empty for the top-level pair. The kind "deb" (a copy installed from the
// Debian package) takes the entry "linux-<architecture>-deb" and nothing
// else: never a Windows installer.
struct SelectedInstaller {
  std::string platform_key;
  InstallerEntry entry;
};
[[nodiscard]] Outcome<SelectedInstaller> select_installer(const Manifest& manifest, std::string_view packaging_kind);

}  // namespace zenvaro::updates
