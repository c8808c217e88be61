// Publishes releases signed by the real minisign tool and checks them with it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "encoding.hpp"
#include "process.hpp"
#include "release.hpp"
#include "test_support.hpp"

namespace zenvaro::devservice {
namespace {

using nlohmann::json;

// Returns the rest of the first line that begins with the prefix, or an empty string if none does.
// Matching at the line start matters: "trusted comment: " also occurs inside the "untrusted
// comment: " line, which must be passed over.
std::string line_starting(const std::string& text, std::string_view prefix) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(prefix)) {
      return line.substr(prefix.size());
    }
  }
  return {};
}

// Gives each test its own key pair, made by minisign in SetUp. The store writes under state, while
// verifies() puts its copies under checks, so verification works from the served bytes and not
// from the store's files.
class UpdateSigningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // -W makes a secret key without a password, so signing can run with nobody to answer a prompt.
    const auto made = run_program({"minisign", "-G", "-W", "-p", (keys.path() / "pub").string(), "-s",
                                   (keys.path() / "sec").string()});
    ASSERT_TRUE(made.ok()) << made.error();
    ASSERT_EQ(made.value().exit_code, 0) << made.value().output;
  }

  // The key path is a parameter so that a test can also pass one that does not exist.
  ReleaseStore store_with(std::filesystem::path key) {
    return ReleaseStore("zenvaro.test", state.path(), MinisignSigner(std::move(key)), system_clock());
  }

  json publish(ReleaseStore& store, const char* plan_text) {
    const auto plan = parse_release_plan(json::parse(plan_text));
    // EXPECT is used because ASSERT cannot appear in a function that returns a value. A failed
    // publish is recorded and yields null JSON.
    EXPECT_TRUE(plan.ok()) << plan.error();
    const auto manifest = store.publish(plan.value());
    EXPECT_TRUE(manifest.ok()) << manifest.error();
    return manifest.ok() ? manifest.value() : json();
  }

  // Writes what the service would serve and its signature, and asks minisign.
  bool verifies(const ReleaseStore& store, const std::string& signature_base64) {
    const auto release = store.current();
    const auto signature = base64_decode(signature_base64);
    // No current release and a signature that is not base64 both count as not verified.
    if (!release || !signature) {
      return false;
    }
    const auto file = checks.path() / "download";
    // Each stream is a temporary, closed at the end of its statement, so both files are complete
    // before minisign reads them.
    std::ofstream(file, std::ios::binary) << release->installer;
    // minisign looks for the signature beside the file under the same name plus .minisig, so no
    // signature path is passed.
    std::ofstream(file.string() + ".minisig", std::ios::binary) << *signature;
    const auto run = run_program({"minisign", "-V", "-p", (keys.path() / "pub").string(), "-m", file.string()});
    return run.ok() && run.value().exit_code == 0;
  }

  testing::TempDir keys;
  testing::TempDir state;
  testing::TempDir checks;
};

TEST_F(UpdateSigningTest, SignsTheInstallerWithTheVersionInTheTrustedComment) {
  ReleaseStore store = store_with(keys.path() / "sec");
  const json manifest = publish(store, R"({"version":"1.2.0","notes":"Alerts arrive faster."})");
  const std::string signature = manifest["platforms"]["windows-x86_64-nsis"]["signature"];
  EXPECT_TRUE(verifies(store, signature));

  // The manifest carries the whole signature file as base64, comment lines included, so decoding
  // gives back text that can be searched by line.
  const std::string minisig = base64_decode(signature).value();
  EXPECT_TRUE(minisig.starts_with("untrusted comment: "));
  const std::string trusted = line_starting(minisig, "trusted comment: ");
  // Only the end is compared, because other tab-separated text comes before the file and version
  // fields.
  EXPECT_TRUE(trusted.ends_with("\tfile:Zenvaro_1.2.0_x64-setup.exe\tversion:1.2.0")) << trusted;
  // Windows executables begin with the bytes MZ.
  EXPECT_TRUE(store.current()->installer.starts_with("MZ"));
}

TEST_F(UpdateSigningTest, ATamperedInstallerNoLongerVerifies) {
  ReleaseStore store = store_with(keys.path() / "sec");
  // Publishing a tampered release still succeeds and gives a signature; it just does not fit the
  // installer that is served.
  const json manifest = publish(store, R"({"version":"1.2.0","tamper":true})");
  EXPECT_FALSE(verifies(store, manifest["platforms"]["windows-x86_64"]["signature"]));
}

TEST_F(UpdateSigningTest, SignedVersionCanDifferOrBeMissing) {
  ReleaseStore store = store_with(keys.path() / "sec");
  // The release stays 1.2.0 while the signed comment says 1.3.0. The signature is still valid, so
  // a client has to compare the versions itself to notice.
  json manifest = publish(store, R"({"version":"1.2.0","signed_version":"1.3.0"})");
  std::string signature = manifest["platforms"]["windows-x86_64"]["signature"];
  EXPECT_TRUE(verifies(store, signature));
  EXPECT_TRUE(line_starting(base64_decode(signature).value(), "trusted comment: ").ends_with("\tversion:1.3.0"));

  // An explicit null drops the version field from the comment. Leaving signed_version out, as in
  // the first test, signs the release's own version.
  manifest = publish(store, R"({"version":"1.2.0","signed_version":null})");
  signature = manifest["platforms"]["windows-x86_64"]["signature"];
  EXPECT_TRUE(verifies(store, signature));
  EXPECT_EQ(line_starting(base64_decode(signature).value(), "trusted comment: ").find("version:"),
            std::string::npos);
}

TEST_F(UpdateSigningTest, TopLevelLayoutForAWindowsInstallerPackage) {
  ReleaseStore store = store_with(keys.path() / "sec");
  const json manifest = publish(store, R"({"version":"2.0.0","installer":"msi","layout":"top_level"})");
  // In this layout url and signature sit at the root of the manifest, with no platforms object
  // around them.
  EXPECT_FALSE(manifest.contains("platforms"));
  EXPECT_EQ(manifest["url"], "https://zenvaro.test/download/windows/Zenvaro_2.0.0_x64_en-US.msi");
  EXPECT_TRUE(verifies(store, manifest["signature"]));
}

TEST_F(UpdateSigningTest, AMissingKeyIsReportedNotServed) {
  ReleaseStore store = store_with(keys.path() / "no-such-key");
  const auto plan = parse_release_plan(json::parse(R"({"version":"1.2.0"})"));
  const auto manifest = store.publish(plan.value());
  ASSERT_FALSE(manifest.ok());
  EXPECT_NE(manifest.error().find("minisign failed"), std::string::npos) << manifest.error();
  // A failed signing must leave nothing to download, so the store still has no current release.
  EXPECT_FALSE(store.current());
}

TEST_F(UpdateSigningTest, TheControlApiSignsWithTheServicesKey) {
  ServiceConfig config;
  // The service signs with the fixture's secret key, which is why verifies() can check the result
  // against the fixture's public key.
  config.minisign_key = keys.path() / "sec";
  testing::LiveService live(config);
  const auto published = live.control_call("POST", "/release", R"({"version":"1.4.0"})");
  ASSERT_EQ(published.status, 200) << published.body;
  const auto served = live.site()->Get("/download/windows/latest.json");
  ASSERT_EQ(served->status, 200);
  // The manifest returned by the control call and the one clients download must be the same JSON.
  EXPECT_EQ(json::parse(served->body), published.body);
  EXPECT_TRUE(verifies(live.service().releases, published.body["platforms"]["windows-x86_64"]["signature"]));
}

}  // namespace
}  // namespace zenvaro::devservice
