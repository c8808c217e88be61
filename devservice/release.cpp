/*
 * Turns a JSON request into a Windows release and keeps the latest one in memory for serving.
 * parse_release_plan checks each member and then their combinations; publish takes or generates
 * the installer bytes, takes or makes a signature, builds the manifest and replaces the current
 * release. The mutex guards just that stored release, so slow signing does not hold up readers. A
 * failure at any earlier step leaves the previous release in place.
 */
#include "release.hpp"

#include <fstream>

#include "encoding.hpp"

namespace zenvaro::devservice {
namespace {

// The version becomes part of a file name and a URL, so the accepted characters leave out slashes,
// spaces and '%'.
bool is_version_text(const std::string& text) {
  if (text.empty() || text.size() > 64) {
    return false;
  }
  for (const char c : text) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == '+' || c == '_';
    if (!ok) {
      return false;
    }
  }
  return true;
}

// Stores one member in the plan and returns nothing on success, or the error text. Checks between
// members wait until parse_release_plan has read them all, so their order in the JSON does not
// matter.
std::optional<std::string> read_member(ReleasePlan& plan, const std::string& name, const nlohmann::json& value) {
  if (name == "version") {
    if (!value.is_string() || !is_version_text(value.get<std::string>())) {
      return "version must be 1 to 64 characters of letters, digits, '.', '-', '+' or '_'";
    }
    plan.version = value.get<std::string>();
  } else if (name == "notes" || name == "pub_date") {
    if (!value.is_string() && !value.is_null()) {
      return name + " must be a text or null";
    }
    (name == "notes" ? plan.notes : plan.pub_date) = value;
  } else if (name == "installer") {
    // Comparing a JSON value of another type with a text gives false, so a number or null ends in
    // the error branch too.
    if (value == "nsis") {
      plan.kind = InstallerKind::nsis;
    } else if (value == "msi") {
      plan.kind = InstallerKind::msi;
    } else {
      return "installer must be \"nsis\" or \"msi\"";
    }
  } else if (name == "installer_base64") {
    auto bytes = value.is_string() ? base64_decode(value.get<std::string>()) : std::nullopt;
    // Empty bytes are refused because publish changes the last byte when tampering and needs one
    // to exist.
    if (!bytes || bytes->empty()) {
      return "installer_base64 must be non-empty base64 text";
    }
    plan.installer_bytes = std::move(*bytes);
  } else if (name == "installer_size") {
    // A negative or fractional number is not stored as unsigned and fails the first test, before
    // get can convert it. The upper bound 64u << 20 is 67108864.
    if (!value.is_number_unsigned() || value.get<std::uint64_t>() < 16 || value.get<std::uint64_t>() > 64u << 20) {
      return "installer_size must be an integer from 16 to 67108864";
    }
    plan.installer_size = value.get<std::size_t>();
  } else if (name == "signed_version") {
    if (!value.is_string() && !value.is_null()) {
      return "signed_version must be a text or null";
    }
    // The outer optional records that the member was given and the inner one holds its text. A
    // JSON null therefore sets an outer value with an empty inner one, which differs from leaving
    // the member out.
    plan.signed_version = value.is_null() ? std::optional<std::string>{} : value.get<std::string>();
  } else if (name == "trusted_comment" || name == "signature") {
    if (!value.is_string()) {
      return name + " must be a text";
    }
    (name == "signature" ? plan.signature : plan.trusted_comment) = value.get<std::string>();
  } else if (name == "layout") {
    if (value != "platforms" && value != "top_level") {
      return "layout must be \"platforms\" or \"top_level\"";
    }
    plan.top_level = value == "top_level";
  } else if (name == "platform_keys") {
    if (!value.is_array() || value.empty()) {
      return "platform_keys must be a non-empty array of texts";
    }
    // Keys gather in a local list, so the plan is assigned only once every element has proved to
    // be a text.
    std::vector<std::string> keys;
    for (const auto& key : value) {
      if (!key.is_string()) {
        return "platform_keys must be a non-empty array of texts";
      }
      keys.push_back(key.get<std::string>());
    }
    plan.platform_keys = std::move(keys);
  } else if (name == "tamper") {
    if (!value.is_boolean()) {
      return "tamper must be true or false";
    }
    plan.tamper = value.get<bool>();
  } else {
    return "unknown release member " + name;
  }
  return std::nullopt;
}

}  // namespace

Outcome<ReleasePlan> parse_release_plan(const nlohmann::json& json) {
  if (!json.is_object()) {
    return fail(std::string("a release must be a JSON object"));
  }
  ReleasePlan plan;
  for (const auto& [name, value] : json.items()) {
    if (auto problem = read_member(plan, name, value)) {
      return fail(std::move(*problem));
    }
  }
  // read_member refuses an empty version, so an empty one here means that the member was absent.
  if (plan.version.empty()) {
    return fail(std::string("a release needs a version"));
  }
  if (plan.trusted_comment && plan.signed_version) {
    return fail(std::string("give trusted_comment or signed_version, not both"));
  }
  // A given signature is published as it stands, so the members that shape a trusted comment would
  // have no effect. An explicit null signed_version counts as given and is refused here as well.
  if (plan.signature && (plan.trusted_comment || plan.signed_version)) {
    return fail(std::string("a given signature cannot be combined with trusted_comment or signed_version"));
  }
  if (plan.top_level && plan.platform_keys) {
    return fail(std::string("platform_keys only apply to the platforms layout"));
  }
  return plan;
}

std::string installer_file_name(const ReleasePlan& plan) {
  return plan.kind == InstallerKind::msi ? "Zenvaro_" + plan.version + "_x64_en-US.msi"
                                         : "Zenvaro_" + plan.version + "_x64-setup.exe";
}

// Builds a marker, a line naming the version and cyclic a to z padding, so the same plan gives the
// same bytes. For an nsis plan with version 1.2.3 and size 4096, the first two parts take 39 bytes
// and the padding 4057.
std::string generated_installer(const ReleasePlan& plan) {
  std::string bytes = plan.kind == InstallerKind::msi ? std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)
                                                      : std::string("MZ");
  bytes += "\nZenvaro " + plan.version + " development installer\n";
  std::size_t i = 0;
  while (bytes.size() < plan.installer_size) {
    bytes += static_cast<char>('a' + i++ % 26);
  }
  // Cuts the text when the requested size is smaller than the marker and version line: nsis
  // version 1.2.3 with size 16 leaves "MZ", a newline and "Zenvaro 1.2.3".
  bytes.resize(plan.installer_size);
  return bytes;
}

std::string trusted_comment_for(const ReleasePlan& plan, TimePoint now) {
  if (plan.trusted_comment) {
    return *plan.trusted_comment;
  }
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  std::string comment = "timestamp:" + std::to_string(seconds) + "\tfile:" + installer_file_name(plan);
  // Three cases meet here: signed_version not given uses the release version, a text replaces it,
  // and null leaves the optional empty so that no version item is added.
  const std::optional<std::string> version = plan.signed_version ? *plan.signed_version : plan.version;
  if (version) {
    comment += "\tversion:" + *version;
  }
  return comment;
}

ReleaseStore::ReleaseStore(std::string host, std::filesystem::path state_dir, std::optional<MinisignSigner> signer,
                           Clock clock)
    : host_(std::move(host)), state_dir_(std::move(state_dir)), signer_(std::move(signer)), clock_(std::move(clock)) {}

// Signs the untampered bytes, applies any tampering, and stores the release last. The returned
// manifest is the same one that is stored.
Outcome<nlohmann::json> ReleaseStore::publish(const ReleasePlan& plan) {
  const std::string file_name = installer_file_name(plan);
  std::string bytes = plan.installer_bytes ? *plan.installer_bytes : generated_installer(plan);

  std::string signature;
  if (plan.signature) {
    signature = *plan.signature;
  } else {
    // A signer is required only on this branch; a plan with its own signature can be published
    // without a key.
    if (!signer_) {
      return fail(std::string("signing needs --minisign-key (or give a signature)"));
    }
    const std::filesystem::path file = state_dir_ / file_name;
    {
      // The signer reads the installer from disk, so this scope flushes and closes the file before
      // sign is called.
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      if (!out.flush()) {
        return fail("cannot write " + file.string());
      }
    }
    auto signed_text = signer_->sign(file, trusted_comment_for(plan, clock_()));
    if (!signed_text) {
      return fail(signed_text.error());
    }
    signature = base64_encode(signed_text.value());
  }
  if (plan.tamper) {
    // Flipping the lowest bit keeps the length but changes the content after signing: a final 'a'
    // (0x61) becomes 0x60, so a signature made above no longer matches.
    bytes.back() = static_cast<char>(bytes.back() ^ 0x01);
  }

  const std::string url = "https://" + host_ + "/download/windows/" + file_name;
  nlohmann::json manifest = {{"version", plan.version}};
  if (plan.notes) {
    manifest["notes"] = *plan.notes;
  }
  // A given null stays null in the manifest; the clock fills in the date only when the member was
  // absent.
  manifest["pub_date"] = plan.pub_date ? *plan.pub_date : nlohmann::json(rfc3339(clock_()));
  const nlohmann::json entry = {{"url", url}, {"signature", signature}};
  if (plan.top_level) {
    // The top-level layout merges url and signature into the manifest itself, beside version.
    manifest.update(entry);
  } else {
    const std::string kind = plan.kind == InstallerKind::msi ? "msi" : "nsis";
    // By default an nsis release is listed under both "windows-x86_64-nsis" and "windows-x86_64",
    // with the same entry. A repeated custom key simply overwrites itself.
    const std::vector<std::string> keys =
        plan.platform_keys ? *plan.platform_keys : std::vector<std::string>{"windows-x86_64-" + kind, "windows-x86_64"};
    nlohmann::json platforms = nlohmann::json::object();
    for (const std::string& key : keys) {
      platforms[key] = entry;
    }
    manifest["platforms"] = std::move(platforms);
  }

  const std::lock_guard lock(mutex_);
  current_ = PublishedRelease{manifest, file_name, std::move(bytes)};
  return manifest;
}

// Returns a copy made under the lock, so a caller can go on serving it while publish or clear
// replaces the stored release.
std::optional<PublishedRelease> ReleaseStore::current() const {
  const std::lock_guard lock(mutex_);
  return current_;
}

void ReleaseStore::clear() {
  const std::lock_guard lock(mutex_);
  current_.reset();
}

}  // namespace zenvaro::devservice
