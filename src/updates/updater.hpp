#pragma once

// The update component: asks the release endpoint for its manifest and turns
// the answer into an offer, and checks a downloaded installer against the
// trusted key before anything runs. The application configures it with the
// settings below.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "support/time/rfc3339.hpp"
#include "updates/https_get.hpp"
#include "updates/outcome.hpp"

namespace zenvaro::updates {

enum class InstallMode { passive, basic_ui, quiet };

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;  // base64 of a minisign public key file
  bool require_signed_version = true;
  InstallMode install_mode = InstallMode::passive;
  std::string current_version;
  // "nsis", "msi" or "deb"; empty when unknown, then only the generic
  // Windows platform key counts.
  std::string packaging_kind;
  std::string user_agent;
};

struct OfferedUpdate {
  std::string version;  // as the manifest announced it
  std::optional<std::string> notes;
  std::optional<time::DateTime> pub_date;
  std::string url;
  std::string signature;
  std::string platform_key;
};

// The manifest is a few hundred bytes of JSON from the service itself: an
// answer past a mebibyte or slower than half a minute is not one.
inline constexpr std::size_t manifest_max_bytes = std::size_t{1} << 20;
inline constexpr std::chrono::seconds manifest_time_limit{30};
// Installers are held in memory until verified; this is several times the
// largest installer this program ships as.
inline constexpr std::size_t installer_max_bytes = std::size_t{256} << 20;

// What a check found: an offer, or nothing newer.
using CheckResult = Outcome<std::optional<OfferedUpdate>>;

// The configured component; building it fails for settings it cannot use
// (not exactly one endpoint, an endpoint that is not an https address).
class Updater {
 public:
  [[nodiscard]] static Outcome<Updater> build(UpdaterSettings settings);

  [[nodiscard]] const UpdaterSettings& settings() const { return settings_; }
  // The manifest request.
  [[nodiscard]] HttpsRequest manifest_request() const;
  // The check's result from the manifest request's answer.
  [[nodiscard]] CheckResult evaluate(const Outcome<HttpsAnswer>& answer) const;

  // The installer download request.
  [[nodiscard]] static HttpsRequest download_request(const OfferedUpdate& update, const UpdaterSettings& settings);
  // Checks the download's answer, its signature and its signed version;
  // nothing when the bytes may be installed.
  [[nodiscard]] std::optional<Failure> verify_download(const OfferedUpdate& update,
                                                       const Outcome<HttpsAnswer>& answer) const;

 private:
  explicit Updater(UpdaterSettings settings) : settings_(std::move(settings)) {}
  UpdaterSettings settings_;
};

// The signed-version rule: the first "version:" item of the trusted comment
// (items are separated by tabs) must name the announced version, leading
// "v"s aside.
[[nodiscard]] std::optional<Failure> check_signed_version(const std::string& trusted_comment,
                                                          const std::string& announced_version);

}  // namespace zenvaro::updates
