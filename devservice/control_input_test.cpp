#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "alerts.hpp"
#include "faults.hpp"
#include "options.hpp"
#include "release.hpp"
#include "settings.hpp"
#include "test_support.hpp"

namespace zenvaro::devservice {
namespace {

using nlohmann::json;

TEST(SettingsPatchTest, AppliesOnlyTheGivenSwitches) {
  const auto next = apply_settings_patch(Settings{}, json::parse(R"({"email_signin":false,"oauth_paths":"v1"})"));
  ASSERT_TRUE(next.ok()) << next.error();
  EXPECT_FALSE(next.value().email_signin);
  EXPECT_TRUE(next.value().web_providers);
  EXPECT_EQ(next.value().oauth_paths, OAuthPaths::v1);
}

TEST(SettingsPatchTest, RefusesBadInputWithTheReason) {
  const std::pair<const char*, const char*> cases[] = {
      {R"([])", "must be a JSON object"},
      {R"({"email_signin":"no"})", "email_signin must be true or false"},
      {R"({"auto_approve":1})", "auto_approve must be true or false"},
      {R"({"oauth_paths":"v2"})", "oauth_paths must be"},
      {R"({"token_lifetime_seconds":-1})", "token_lifetime_seconds must be"},
      {R"({"token_lifetime_seconds":1.5})", "token_lifetime_seconds must be"},
      {R"({"page_script":1})", "page_script must be a string"},
      {R"({"page_script":"a='</script>'"})", "page_script must be a string"},
      {R"({"email":true})", "unknown setting email"},
  };
  for (const auto& [input, reason] : cases) {
    const auto next = apply_settings_patch(Settings{}, json::parse(input));
    ASSERT_FALSE(next.ok()) << input;
    EXPECT_NE(next.error().find(reason), std::string::npos) << input << " -> " << next.error();
  }
}

TEST(OAuthPathsTest, OpensTheChosenFamily) {
  EXPECT_TRUE(oauth_path_open(OAuthPaths::both, "/v1/oauth/token"));
  EXPECT_TRUE(oauth_path_open(OAuthPaths::oauth, "/oauth/token"));
  EXPECT_FALSE(oauth_path_open(OAuthPaths::oauth, "/v1/oauth/token"));
  EXPECT_TRUE(oauth_path_open(OAuthPaths::v1, "/v1/oauth/revoke"));
  EXPECT_FALSE(oauth_path_open(OAuthPaths::v1, "/oauth/authorize"));
}

TEST(FaultInputTest, RefusesBadInputWithTheReason) {
  const std::pair<const char*, const char*> cases[] = {
      {R"("x")", "must be a JSON object"},
      {R"({"status":500})", "needs a path"},
      {R"({"path":"oauth/token","status":500})", "path must be"},
      {R"({"path":"/x"})", "needs a status, a delay_ms, or both"},
      {R"({"path":"/x","status":99})", "status must be"},
      {R"({"path":"/x","status":600})", "status must be"},
      {R"({"path":"/x","delay_ms":120001})", "delay_ms must be"},
      {R"({"path":"/x","status":500,"times":0})", "times must be"},
      {R"({"path":"/x","delay_ms":10,"body":"b"})", "a body needs a status"},
      {R"({"path":"/x","status":500,"colour":"red"})", "unknown fault member colour"},
      {R"({"path":"/x","status":302,"headers":{"Location":1}})", "headers must be an object of texts"},
      {R"({"path":"/x","delay_ms":10,"headers":{"Location":"/"}})", "headers need a status"},
      {R"({"path":"/x","delay_ms":10,"stall":true})", "need a status"},
      {R"({"path":"/x","status":200,"trickle_bytes_per_s":0})", "trickle_bytes_per_s must be"},
      {R"({"path":"/x","status":200,"stall":1})", "stall must be true or false"},
      {R"({"path":"/x","status":200,"stall":true,"trickle_bytes_per_s":2})", "sent one way"},
      {R"({"path":"/x","status":200,"chunked":true,"trickle_bytes_per_s":2})", "sent one way"},
      {R"({"path":"/x","delay_ms":5,"chunked":true})", "need a status"},
      {R"({"path":"/x","status":200,"gzip_inflates_to":0})", "gzip_inflates_to must be"},
      {R"({"path":"/x","status":200,"gzip_inflates_to":17179869185})", "gzip_inflates_to must be"},
      {R"({"path":"/x","status":200,"gzip_inflates_to":10,"body":"b"})", "give no body"},
  };
  for (const auto& [input, reason] : cases) {
    const auto fault = parse_fault(json::parse(input));
    ASSERT_FALSE(fault.ok()) << input;
    EXPECT_NE(fault.error().find(reason), std::string::npos) << input << " -> " << fault.error();
  }
}

TEST(FaultInputTest, WritesAJsonBodyAsText) {
  const auto fault = parse_fault(json::parse(R"({"path":"/x","status":400,"body":{"error":"invalid_grant"}})"));
  ASSERT_TRUE(fault.ok());
  EXPECT_EQ(fault.value().body, R"({"error":"invalid_grant"})");
  EXPECT_EQ(fault.value().content_type, "application/json");
  EXPECT_FALSE(fault.value().times);
}

TEST(FaultInputTest, KeepsExtraAnswerHeaders) {
  const auto fault = parse_fault(json::parse(R"({"path":"/x","status":302,"headers":{"Location":"/health"}})"));
  ASSERT_TRUE(fault.ok());
  ASSERT_EQ(fault.value().headers.size(), 1u);
  EXPECT_EQ(fault.value().headers[0].first, "Location");
  EXPECT_EQ(fault.value().headers[0].second, "/health");
}

TEST(AlertInputTest, RefusesBadInputWithTheReason) {
  AlertStore store{system_clock()};
  const std::pair<const char*, const char*> cases[] = {
      {R"({"card_name":"x"})", "needs a non-empty text id"},
      {R"({"id":""})", "needs a non-empty text id"},
      {R"({"id":7})", "needs a non-empty text id"},
      {R"({"id":"a","card_name":3})", "card_name must be a text or null"},
      {R"({"id":"a","last_fired_at":false})", "last_fired_at must be a text or null"},
      {R"({"id":"a","active":"yes"})", "active must be true or false"},
      {R"({"id":"a","events":{}})", "events must be an array"},
      {R"({"id":"a","events":[{"message":1}]})", "message must be a text or null"},
      {R"({"id":"a","price":1})", "unknown alert member price"},
  };
  for (const auto& [input, reason] : cases) {
    const auto alert = store.upsert(json::parse(input));
    ASSERT_FALSE(alert.ok()) << input;
    EXPECT_NE(alert.error().find(reason), std::string::npos) << input << " -> " << alert.error();
  }
  EXPECT_EQ(store.list()["items"].size(), 0u);
  EXPECT_FALSE(store.fire(json::parse(R"({"id":"missing"})")).ok());
  ASSERT_TRUE(store.upsert(json::parse(R"({"id":"a"})")).ok());
  EXPECT_FALSE(store.fire(json::parse(R"({"id":"a","message":5})")).ok());
  EXPECT_FALSE(store.fire(json::parse(R"({"id":"a","when":"now"})")).ok());
}

TEST(ReleasePlanTest, RefusesBadInputWithTheReason) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({})", "needs a version"},
      {R"({"version":"1.0/../x"})", "version must be"},
      {R"({"version":"1.1.0","notes":3})", "notes must be a text or null"},
      {R"({"version":"1.1.0","installer":"deb"})", "installer must be"},
      {R"({"version":"1.1.0","installer_base64":"***"})", "installer_base64 must be"},
      {R"({"version":"1.1.0","installer_size":2})", "installer_size must be"},
      {R"({"version":"1.1.0","layout":"flat"})", "layout must be"},
      {R"({"version":"1.1.0","platform_keys":[]})", "platform_keys must be"},
      {R"({"version":"1.1.0","layout":"top_level","platform_keys":["windows-x86_64"]})", "only apply"},
      {R"({"version":"1.1.0","trusted_comment":"t","signed_version":"1"})", "not both"},
      {R"({"version":"1.1.0","signature":"s","signed_version":"1"})", "cannot be combined"},
      {R"({"version":"1.1.0","mirror":"x"})", "unknown release member mirror"},
  };
  for (const auto& [input, reason] : cases) {
    const auto plan = parse_release_plan(json::parse(input));
    ASSERT_FALSE(plan.ok()) << input;
    EXPECT_NE(plan.error().find(reason), std::string::npos) << input << " -> " << plan.error();
  }
}

TEST(ReleasePlanTest, TrustedCommentCarriesTheSignedVersionAsATabSeparatedItem) {
  auto plan = parse_release_plan(json::parse(R"({"version":"1.2.0"})"));
  ASSERT_TRUE(plan.ok());
  const TimePoint at{std::chrono::seconds(1700000000)};
  EXPECT_EQ(trusted_comment_for(plan.value(), at),
            "timestamp:1700000000\tfile:Zenvaro_1.2.0_x64-setup.exe\tversion:1.2.0");
  plan = parse_release_plan(json::parse(R"({"version":"1.2.0","signed_version":"v1.2.0"})"));
  EXPECT_TRUE(trusted_comment_for(plan.value(), at).ends_with("\tversion:v1.2.0"));
  plan = parse_release_plan(json::parse(R"({"version":"1.2.0","signed_version":null})"));
  EXPECT_EQ(trusted_comment_for(plan.value(), at).find("version:"), std::string::npos);
}

TEST(ReleasePlanTest, GeneratedInstallersStartWithTheirFormatsMagic) {
  auto plan = parse_release_plan(json::parse(R"({"version":"2.0.0","installer_size":100})"));
  ASSERT_TRUE(plan.ok());
  const std::string exe = generated_installer(plan.value());
  EXPECT_EQ(exe.size(), 100u);
  EXPECT_TRUE(exe.starts_with("MZ"));
  plan = parse_release_plan(json::parse(R"({"version":"2.0.0","installer":"msi"})"));
  EXPECT_TRUE(generated_installer(plan.value()).starts_with(std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)));
  EXPECT_EQ(installer_file_name(plan.value()), "Zenvaro_2.0.0_x64_en-US.msi");
}

TEST(OptionsTest, ReadsTheSandboxCommandLine) {
  const auto options = parse_options({"--host", "zenvaro.test", "--cert", "/c.pem", "--key=/k.pem", "--https",
                                      "127.0.0.1:8443", "--control", "127.0.0.1:9000", "--minisign-key", "/m.key",
                                      "--state-dir", "/s"});
  ASSERT_TRUE(options.ok()) << options.error();
  EXPECT_EQ(options.value().host, "zenvaro.test");
  EXPECT_EQ(options.value().key, "/k.pem");
  EXPECT_EQ(options.value().https.port, 8443);
  EXPECT_EQ(options.value().control.address, "127.0.0.1");
  EXPECT_EQ(options.value().control.port, 9000);
  EXPECT_EQ(options.value().minisign_key, "/m.key");
  EXPECT_EQ(options.value().dev_password, "zenvaro-dev");

  const auto defaults = parse_options({"--host", "zenvaro.test", "--cert", "c", "--key", "k", "--control", "[::1]:9"});
  ASSERT_TRUE(defaults.ok()) << defaults.error();
  EXPECT_EQ(defaults.value().https.address, "127.0.0.1");
  EXPECT_EQ(defaults.value().https.port, 443);
  EXPECT_EQ(defaults.value().control.address, "::1");
  EXPECT_FALSE(defaults.value().state_dir);
}

TEST(OptionsTest, RefusesBadCommandLines) {
  const std::vector<std::string> base = {"--host", "zenvaro.test", "--cert", "c", "--key", "k"};
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--host", "zenvaro.test", "--cert", "c", "--key", "k"}, "--control is required"},
      {{"--cert", "c", "--key", "k", "--control", "127.0.0.1:1"}, "--host is required"},
      {{"--host", "Zenvaro.Test", "--cert", "c", "--key", "k", "--control", "127.0.0.1:1"}, "lower-case host"},
      {{"--host", "zenvaro.test", "--cert", "c", "--key", "k", "--control", "0.0.0.0:9000"}, "loopback"},
      {{"--host", "zenvaro.test", "--cert", "c", "--key", "k", "--control", "127.0.0.1:70000"}, "port number"},
      {{"--host", "zenvaro.test", "--cert", "c", "--key", "k", "--control", "127.0.0.1"}, "address:port"},
      {{"--host", "zenvaro.test", "--cert", "c", "--key", "k", "--control", "127.0.0.1:1", "--https", "::1:443"},
       "address:port"},
      {{"--host", "zenvaro.test", "--cert", "c", "--key", "k", "--control", "127.0.0.1:1", "--port", "1"},
       "unknown option --port"},
      {{"--host", "zenvaro.test", "--host", "x", "--cert", "c", "--key", "k", "--control", "127.0.0.1:1"},
       "given twice"},
      {{"--host", "zenvaro.test", "--cert", "c", "--key", "k", "--control"}, "needs a value"},
      {{"serve", "--host", "zenvaro.test"}, "unexpected argument"},
  };
  for (const auto& [args, reason] : cases) {
    const auto options = parse_options(args);
    ASSERT_FALSE(options.ok()) << reason;
    EXPECT_NE(options.error().find(reason), std::string::npos) << options.error();
  }
}

}  // namespace
}  // namespace zenvaro::devservice
