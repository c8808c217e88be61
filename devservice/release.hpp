#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "clock.hpp"
#include "minisign_signer.hpp"
#include "outcome.hpp"

namespace zenvaro::devservice {

enum class InstallerKind { nsis, msi };

// What the control side asks to publish as the Windows release.
struct ReleasePlan {
  std::string version;
  std::optional<nlohmann::json> notes;     // text or null; absent when not given
  std::optional<nlohmann::json> pub_date;  // text or null; the publication time when not given
  InstallerKind kind = InstallerKind::nsis;
  std::optional<std::string> installer_bytes;
  std::size_t installer_size = 4096;
  std::optional<std::optional<std::string>> signed_version;  // null: no "version:" item
  std::optional<std::string> trusted_comment;
  bool top_level = false;
  std::optional<std::vector<std::string>> platform_keys;
  bool tamper = false;
  std::optional<std::string> signature;
};

[[nodiscard]] Outcome<ReleasePlan> parse_release_plan(const nlohmann::json& input);

[[nodiscard]] std::string installer_file_name(const ReleasePlan& plan);

// Installer bytes that pass the client's format check: "MZ" for an executable
// installer, the compound-file signature for a Windows Installer package.
[[nodiscard]] std::string generated_installer(const ReleasePlan& plan);

// "timestamp:<unix>\tfile:<name>\tversion:<v>", or as the plan overrides it.
[[nodiscard]] std::string trusted_comment_for(const ReleasePlan& plan, TimePoint now);

struct PublishedRelease {
  nlohmann::json manifest;
  std::string file_name;
  std::string installer;  // the bytes served, which differ from the signed ones when tampered
};

// The one current release: its manifest at /download/windows/latest.json and
// its installer beside it.
class ReleaseStore {
 public:
  ReleaseStore(std::string host, std::filesystem::path state_dir, std::optional<MinisignSigner> signer, Clock clock);

  [[nodiscard]] Outcome<nlohmann::json> publish(const ReleasePlan& plan);
  [[nodiscard]] std::optional<PublishedRelease> current() const;
  void clear();

 private:
  std::string host_;
  std::filesystem::path state_dir_;
  std::optional<MinisignSigner> signer_;
  Clock clock_;
  mutable std::mutex mutex_;
  std::optional<PublishedRelease> current_;
};

}  // namespace zenvaro::devservice
