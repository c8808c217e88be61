/*
 * Decides whether a manifest offers a newer release and whether a downloaded installer may be
 * installed. Updater::build checks the settings once, and the later methods rely on that when they
 * take the first endpoint and parse the running version. The caller makes the transfers: it sends
 * manifest_request, gives the answer to evaluate, then does the same with download_request and
 * verify_download. The object keeps only its settings between these steps.
 */
#include "updates/updater.hpp"

#include "support/semver/version.hpp"
#include "support/url/url.hpp"
#include "updates/manifest.hpp"
#include "updates/minisign.hpp"

namespace zenvaro::updates {
namespace {

constexpr const char* invalid_release = "Could not fetch a valid release JSON from the remote";
// Placeholders an endpoint address may carry; this program's endpoint has none.
constexpr std::string_view placeholders[] = {"{{current_version}}", "{{target}}", "{{arch}}", "{{bundle_type}}"};

std::string_view without_leading_v(std::string_view version) {
  while (version.starts_with('v')) version.remove_prefix(1);
  return version;
}

// Compares as semantic versions when both sides parse and as plain text otherwise, after dropping
// every leading v: "v1.0.1" equals "1.0.1".
bool same_version(std::string_view a, std::string_view b) {
  a = without_leading_v(a);
  b = without_leading_v(b);
  const auto semantic_a = semver::parse(a);
  const auto semantic_b = semver::parse(b);
  if (semantic_a && semantic_b) return *semantic_a == *semantic_b;
  return a == b;
}

}  // namespace

Outcome<Updater> Updater::build(UpdaterSettings settings) {
  if (settings.endpoints.size() != 1) return Failure{"exactly one update endpoint is required"};
  const std::string& endpoint = settings.endpoints.front();
  for (const std::string_view placeholder : placeholders) {
    if (endpoint.find(placeholder) != std::string::npos) {
      return Failure{"the update endpoint must not contain " + std::string(placeholder)};
    }
  }
  const auto address = url::parse(endpoint);
  if (!address || address->scheme() != "https") {
    return Failure{"The configured updater endpoint must use a secure protocol like `https`."};
  }
  // evaluate dereferences the parse of this same string without a check, so a version that does
  // not parse has to be refused here.
  if (!semver::parse(settings.current_version)) {
    return Failure{"the running version \"" + settings.current_version + "\" is not a semantic version"};
  }
  return Updater(std::move(settings));
}

HttpsRequest Updater::manifest_request() const {
  return HttpsRequest{settings_.endpoints.front(), "application/json", settings_.user_agent, manifest_max_bytes,
                      manifest_time_limit};
}

CheckResult Updater::evaluate(const Outcome<HttpsAnswer>& answer) const {
  if (!answer) return answer.error();
  // No update is a success holding an empty optional, not a Failure. This test must precede the
  // range check, which would let 204 through to the manifest reader.
  if (answer->status == 204) return std::optional<OfferedUpdate>();
  if (answer->status < 200 || answer->status > 299) return Failure{invalid_release};
  auto manifest = read_manifest(answer->body);
  if (!manifest) return manifest.error();
  const semver::Version current = *semver::parse(settings_.current_version);
  // Returning before the installer is chosen means a manifest that is not newer succeeds even
  // without a url or a matching platform. Equal precedence counts as not newer, so 1.0.0+build.5
  // is no offer to 1.0.0.
  if (semver::compare_precedence(manifest->version, current) <= 0) return std::optional<OfferedUpdate>();
  auto installer = select_installer(manifest.value(), settings_.packaging_kind);
  if (!installer) return installer.error();
  return std::optional<OfferedUpdate>(OfferedUpdate{manifest->version_text, manifest->notes, manifest->pub_date,
                                                    installer->entry.url, installer->entry.signature,
                                                    installer->platform_key});
}

HttpsRequest Updater::download_request(const OfferedUpdate& update, const UpdaterSettings& settings) {
  return HttpsRequest{update.url, "application/octet-stream", settings.user_agent, installer_max_bytes,
                      std::chrono::milliseconds(0)};
}

std::optional<Failure> Updater::verify_download(const OfferedUpdate& update,
                                                const Outcome<HttpsAnswer>& answer) const {
  if (!answer) return answer.error();
  if (answer->status < 200 || answer->status > 299) {
    return Failure{"Download request failed with status: " + status_text(answer->status)};
  }
  const auto key = read_minisign_public_key(settings_.pubkey);
  if (!key) return key.error();
  const auto signature = read_minisign_signature(update.signature);
  if (!signature) return signature.error();
  if (auto failure = verify_minisign(key.value(), signature.value(), encoding::as_bytes(answer->body))) {
    return failure;
  }
  // The trusted comment is consulted only after the signature has been verified against the
  // downloaded bytes.
  if (settings_.require_signed_version) return check_signed_version(signature->trusted_comment, update.version);
  return std::nullopt;
}

std::optional<Failure> check_signed_version(const std::string& trusted_comment, const std::string& announced_version) {
  std::string_view rest = trusted_comment;
  for (;;) {
    const std::size_t tab = rest.find('\t');
    // Without a further tab, find gives npos and substr takes the whole remainder, so the last
    // item is still examined before the loop ends.
    const std::string_view item = rest.substr(0, tab);
    if (item.starts_with("version:")) {
      // Eight is the length of "version:". For "timestamp:1", a tab and "version:1.0.1", the first
      // pass skips the timestamp and the second compares "1.0.1".
      const std::string signed_version(item.substr(8));
      if (same_version(signed_version, announced_version)) return std::nullopt;
      return Failure{"The update was signed for version " + signed_version +
                     " but the update endpoint announced version " + announced_version +
                     ". The endpoint response may have been tampered with to force installing a different release."};
    }
    if (tab == std::string_view::npos) break;
    rest.remove_prefix(tab + 1);
  }
  return Failure{
      "The update signature does not specify the version it was signed for, which `requireSignedVersion` requires. "
      "Re-sign and re-publish this release, or disable `requireSignedVersion`."};
}

}  // namespace zenvaro::updates
