/*
 * Exercises the updater's decisions on hand-written answers, without any network: what a manifest
 * leads to, which platform entry is chosen, which settings are refused and how failed downloads
 * are reported. The helpers build on each other: updater makes a component running 1.0.0, check
 * feeds it one answer, and failure_of turns the outcome into text for comparisons and messages.
 */
#include "updates/updater.hpp"

#include <gtest/gtest.h>

#include "updates/manifest.hpp"

namespace zenvaro::updates {
namespace {

const std::string endpoint = "https://zenvaro.test/download/windows/latest.json";
// A complete platform entry, spliced into the manifests below that need one under a key of their
// own choosing.
const std::string entry = R"({"url":"https://zenvaro.test/d/setup.exe","signature":"c2ln"})";

Updater updater(const std::string& kind = "nsis") {
  UpdaterSettings settings;
  settings.endpoints = {endpoint};
  // The manifest versions in the check cases are all weighed against this one.
  settings.current_version = "1.0.0";
  settings.packaging_kind = kind;
  settings.user_agent = "zenvaro-updater/1.0.0";
  auto built = Updater::build(settings);
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does not
  // compile in a function that must return one.
  EXPECT_TRUE(built.has_value());
  return std::move(built).value();
}

CheckResult check(long status, const std::string& body, const std::string& kind = "nsis") {
  return updater(kind).evaluate(HttpsAnswer{status, body});
}

// A success gives a fixed text instead of reading error(), so this can go into an assertion's
// message whichever state the result is in.
std::string failure_of(const CheckResult& result) { return result.has_value() ? "(no failure)" : result.error().description; }

TEST(UpdateCheck, RequestsTheManifestAsJsonWithItsOwnAgent) {
  const HttpsRequest request = updater().manifest_request();
  EXPECT_EQ(request.url, endpoint);
  EXPECT_EQ(request.accept, "application/json");
  EXPECT_EQ(request.user_agent, "zenvaro-updater/1.0.0");
}

TEST(UpdateCheck, StatusAndVersionDecideWhetherThereIsAnUpdate) {
  struct Case {
    long status;
    std::string body;
    bool offered;
  };
  // Against the running 1.0.0, the bodies with 0.9.9 and 1.0.0+build.5 have no url and still
  // succeed, because the version comparison ends the check first. 1.0.1-rc.1 is a prerelease, but
  // of a higher version, so it ranks above 1.0.0. The last case shows that 201 is read like 200,
  // that `name` can stand in for `version`, that a leading v is accepted and that an unknown field
  // does no harm.
  const std::vector<Case> cases = {
      {204, "", false},
      {200, R"({"version":"1.0.0","url":"https://h/x","signature":"s"})", false},
      {200, R"({"version":"0.9.9"})", false},
      {200, R"({"version":"1.0.0+build.5"})", false},
      {200, R"({"version":"1.0.1-rc.1","url":"https://h/x","signature":"s"})", true},
      {200, R"({"version":"1.0.1","url":"https://h/x","signature":"s"})", true},
      {201, R"({"name":"v2.0.0","url":"https://h/x","signature":"s","extra":[1]})", true},
  };
  for (const auto& c : cases) {
    const CheckResult result = check(c.status, c.body);
    ASSERT_TRUE(result.has_value()) << c.body << ": " << failure_of(result);
    // The outer result says the check worked; the inner optional says whether it found an offer.
    EXPECT_EQ(result.value().has_value(), c.offered) << c.body;
  }
}

TEST(UpdateCheck, FailuresCarryTheirDescription) {
  // Descriptions are compared as prefixes: those ending in a colon leave the detail after it open,
  // and the empty one only asks for some failure. The 404 body announces a newer version, yet the
  // status rules it out before it is read. `version` and `name` count as one field, hence the
  // duplicate. 2026-02-30 is not a calendar date, and the date after it has a space where the T
  // belongs.
  const std::vector<std::tuple<long, std::string, std::string>> cases = {
      {500, "", "Could not fetch a valid release JSON from the remote"},
      {404, R"({"version":"9.0.0"})", "Could not fetch a valid release JSON from the remote"},
      {302, "", "Could not fetch a valid release JSON from the remote"},
      {200, "not json", ""},
      {200, "[]", "invalid type: array, expected an object"},
      {200, R"({"notes":"x"})", "missing field `version`"},
      {200, R"({"version":"1.0.1","name":"1.0.1"})", "duplicate field `version`"},
      {200, R"({"version":101})", "invalid type for `version`"},
      {200, R"({"version":"1.1"})", "invalid value for `version`: "},
      {200, R"({"version":"2.0.0","pub_date":"2026-02-30T10:00:00Z"})", "invalid value for `pub_date`: "},
      {200, R"({"version":"2.0.0","pub_date":"2026-01-01 10:00:00Z"})", "invalid value for `pub_date`: "},
      {200, R"({"version":"2.0.0","notes":7})", "invalid type for `notes`"},
      {200, R"({"version":"2.0.0"})", "the `url` field was not set on the updater response"},
      {200, R"({"version":"2.0.0","url":"https://h/x"})", "the `signature` field was not set on the updater response"},
      {200, R"({"version":"2.0.0","url":"setup.exe","signature":"s"})", "invalid value for `url`"},
      {200, R"({"version":"2.0.0","platforms":{"linux-x86_64":)" + entry + "}}",
       "the platform `windows-x86_64-nsis`, `windows-x86_64` was not found on the response `platforms` object"},
      {200, R"({"version":"2.0.0","platforms":{"windows-x86_64":{"url":"https://h/x"}}})",
       "platforms.windows-x86_64: missing field `signature`"},
      {200, R"({"version":"2.0.0","platforms":[]})", "invalid type for `platforms`"},
  };
  for (const auto& [status, body, description] : cases) {
    const CheckResult result = check(status, body);
    ASSERT_FALSE(result.has_value()) << body;
    EXPECT_TRUE(result.error().description.starts_with(description)) << body << ": " << failure_of(result);
  }
  // A transport failure comes back from evaluate with its description unchanged.
  const CheckResult network = updater().evaluate(Failure{"error sending request: Could not resolve host"});
  EXPECT_EQ(failure_of(network), "error sending request: Could not resolve host");
}

TEST(UpdateCheck, OfferCarriesTheManifestAndTheChosenPlatform) {
  const std::string manifest = R"({"version":"1.0.1","notes":" New. ","pub_date":"2026-12-01T10:00:00+01:00",
    "platforms":{"windows-x86_64":{"url":"https://h/generic.exe","signature":"Zw=="},
                 "windows-x86_64-msi":{"url":"https://h/z.msi","signature":"bQ=="},
                 "windows-x86_64-nsis":{"url":"https://h/z.exe","signature":"bg=="}}})";
  // The kinds with an entry of their own get it although the generic one is listed first; the
  // empty kind gets the generic entry.
  const std::vector<std::tuple<std::string, std::string, std::string>> by_kind = {
      {"nsis", "windows-x86_64-nsis", "https://h/z.exe"},
      {"msi", "windows-x86_64-msi", "https://h/z.msi"},
      {"", "windows-x86_64", "https://h/generic.exe"},
  };
  for (const auto& [kind, key, url] : by_kind) {
    const CheckResult result = check(200, manifest, kind);
    ASSERT_TRUE(result.has_value() && result.value()) << failure_of(result);
    const OfferedUpdate& offer = *result.value();
    EXPECT_EQ(offer.version, "1.0.1");
    EXPECT_EQ(offer.notes, " New. ");
    ASSERT_TRUE(offer.pub_date.has_value());
    // The offset +01:00 survives as 60 minutes, so the date is not converted to UTC.
    EXPECT_EQ(offer.pub_date->offset_minutes, 60);
    EXPECT_EQ(offer.platform_key, key);
    EXPECT_EQ(offer.url, url);
  }
  // The default kind is nsis, which has no entry here and falls back to the generic key.
  const CheckResult generic = check(200, R"({"version":"1.0.1","platforms":{"windows-x86_64":)" + entry + "}}");
  ASSERT_TRUE(generic.has_value() && generic.value());
  EXPECT_EQ(generic.value()->platform_key, "windows-x86_64");
  // With platforms present, top-level url and signature are not used.
  EXPECT_FALSE(check(200, R"({"version":"1.0.1","platforms":{},"url":"https://h/x","signature":"s"})").has_value());
}

TEST(UpdateCheck, ADebianCopyTakesItsPackageAndNeverAWindowsInstaller) {
  // Both entries are complete, so a wrong fallback to either would show up as an offer.
  const std::string windows = R"("windows-x86_64":{"url":"https://h/generic.exe","signature":"Zw=="},
                                 "windows-x86_64-nsis":{"url":"https://h/z.exe","signature":"bg=="})";
  const CheckResult offered = check(
      200, R"({"version":"1.0.1","platforms":{)" + windows +
               R"(,"linux-x86_64-deb":{"url":"https://h/zenvaro_1.0.1_amd64.deb","signature":"ZA=="}}})",
      "deb");
  ASSERT_TRUE(offered.has_value() && offered.value()) << failure_of(offered);
  EXPECT_EQ(offered.value()->platform_key, "linux-x86_64-deb");
  EXPECT_EQ(offered.value()->url, "https://h/zenvaro_1.0.1_amd64.deb");
  // The second manifest has only a top-level url and signature; for the deb kind that too ends as
  // a platform not found.
  const std::vector<std::string> without_package = {
      R"({"version":"1.0.1","platforms":{)" + windows + "}}",
      R"({"version":"1.0.1","url":"https://h/setup.exe","signature":"Zw=="})",
  };
  for (const std::string& manifest : without_package) {
    const CheckResult result = check(200, manifest, "deb");
    ASSERT_FALSE(result.has_value()) << manifest;
    EXPECT_TRUE(failure_of(result).starts_with("the platform `linux-x86_64-deb` was not found")) << failure_of(result);
  }
  // Nothing newer is nothing newer, whatever the platforms.
  const CheckResult same = check(200, R"({"version":"1.0.0","platforms":{)" + windows + "}}", "deb");
  ASSERT_TRUE(same.has_value());
  EXPECT_FALSE(same.value().has_value());
}

TEST(UpdateCheck, SettingsThatCannotBeUsedFailTheBuild) {
  // In order: no endpoint, plain http, no scheme, two endpoints and a placeholder. The version is
  // valid throughout, so only the endpoint list can cause the refusal.
  const std::vector<std::vector<std::string>> endpoints = {
      {}, {"http://zenvaro.test/latest.json"}, {"zenvaro.test/latest.json"},
      {endpoint, endpoint}, {"https://zenvaro.test/{{target}}/latest.json"}};
  for (const auto& list : endpoints) {
    UpdaterSettings settings;
    settings.endpoints = list;
    settings.current_version = "1.0.0";
    EXPECT_FALSE(Updater::build(settings).has_value()) << (list.empty() ? "none" : list.front());
  }
}

TEST(UpdateDownload, StatusOutsideSuccessNamesTheStatus) {
  // The signature is not read in this test: verify_download returns on a transport failure or a
  // status outside 200 to 299 before it parses the key.
  const OfferedUpdate offer{"1.0.1", std::nullopt, std::nullopt, "https://h/x.exe", "", ""};
  const auto request = Updater::download_request(offer, updater().settings());
  EXPECT_EQ(request.accept, "application/octet-stream");
  EXPECT_EQ(request.url, "https://h/x.exe");
  EXPECT_EQ(updater().verify_download(offer, HttpsAnswer{404, ""}),
            Failure{"Download request failed with status: 404 Not Found"});
  // 599 has no standard reason phrase, so the number stands alone, unlike "404 Not Found".
  EXPECT_EQ(updater().verify_download(offer, HttpsAnswer{599, ""}),
            Failure{"Download request failed with status: 599"});
  EXPECT_EQ(updater().verify_download(offer, Failure{"connection reset"}), Failure{"connection reset"});
}

}  // namespace
}  // namespace zenvaro::updates
