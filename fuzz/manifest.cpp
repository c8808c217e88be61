// The release-manifest reader on any body. A manifest that reads has a
// version and only absolute installer addresses, and picking the installer
// for any packaging kind gives one of its entries or says why not; a body
// that does not read says why.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "invariant.hpp"
#include "support/url/url.hpp"
#include "updates/manifest.hpp"

namespace {

using zenvaro::fuzz::require;
namespace updates = zenvaro::updates;
namespace url = zenvaro::url;

// Checks one packaging kind against a manifest that has already been read. A refusal is a valid
// result as long as it carries a description; a selection is then held to the rules of the
// manifest's form, with or without a platforms map.
void check_selection(const updates::Manifest& manifest, std::string_view packaging_kind) {
  const auto selected = updates::select_installer(manifest, packaging_kind);
  if (!selected) {
    require(!selected.error().description.empty(), "a missing installer says why");
    return;
  }
  require(url::parse(selected->entry.url).has_value(), "the selected installer has an absolute address");
  if (manifest.platforms) {
    require(manifest.platforms->contains(selected->platform_key), "the selected entry is one of the manifest's");
    // The key needs both ends to match, so "linux-x86_64-deb" fits while "windows-x86_64" does
    // not.
    if (packaging_kind == "deb") {
      require(selected->platform_key.starts_with("linux-") && selected->platform_key.ends_with("-deb"),
              "a Debian copy takes its package and never a Windows installer");
    } else {
      // For "msi" the key may be "windows-x86_64" or "windows-x86_64-msi". For the empty kind only
      // the bare key passes, since the guard rules out a key ending in a dash.
      require(selected->platform_key == "windows-x86_64" ||
                  (!packaging_kind.empty() && selected->platform_key == "windows-x86_64-" + std::string(packaging_kind)),
              "the selected entry is this build's platform");
    }
  } else {
    // Reaching this branch means an installer was selected, so for "deb" the selection itself is
    // the failure.
    require(packaging_kind != "deb", "a one-platform manifest's Windows installer is never a Debian copy's");
    require(selected->platform_key.empty(), "a one-platform manifest's installer has no key");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto manifest = updates::read_manifest(zenvaro::fuzz::as_text(data, size));
  if (!manifest) {
    require(!manifest.error().description.empty(), "a refused manifest says why");
    return 0;
  }
  require(!manifest->version_text.empty(), "a manifest has a version");
  // The top-level address is optional, so a manifest without one is still accepted here.
  if (manifest->url) require(url::parse(*manifest->url).has_value(), "the installer address is absolute");
  if (manifest->platforms) {
    for (const auto& [key, entry] : *manifest->platforms) {
      require(url::parse(entry.url).has_value(), "every platform's installer address is absolute");
    }
  }
  // The empty kind covers a copy that has no packaging kind to name.
  for (const std::string_view kind : {"nsis", "msi", "deb", ""}) check_selection(*manifest, kind);
  return 0;
}
