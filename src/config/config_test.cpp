/*
 * Pins the strings built from the build's host and version, and checks that site_url keeps hostile
 * or malformed paths on the service.
 */
#include "config/config.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/update_key.hpp"

namespace zenvaro::config {
namespace {

TEST(SiteUrl, StaysOnTheService) {
  const std::string origin = service_origin();
  // Encoded slashes stay encoded and so remain part of the path, while "/a/../b" is resolved to
  // "/b".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", origin + "/"},
      {"sets", origin + "/"},
      {"?q=1", origin + "/"},
      {"/", origin + "/"},
      {"/sets", origin + "/sets"},
      {"/search?q=mox#results", origin + "/search?q=mox#results"},
      {"//evil.example/x", origin + "/"},
      {"/a\\b", origin + "/"},
      {"\\/evil.example", origin + "/"},
      // The parser drops tabs and newlines: these would become scheme-relative.
      {"/\t/evil.example/x", origin + "/"},
      {"/\n/evil.example/x", origin + "/"},
      {"/a/../b", origin + "/b"},
      {"/%2F%2Fevil.example", origin + "/%2F%2Fevil.example"},
      {"/a b", origin + "/a%20b"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(site_url(path), expected) << path;
}

TEST(Config, UserAgentsAndPolicy) {
  EXPECT_EQ(user_agent_token(), "ZenvaroWindows/1.0.0");
  // 15 characters of marker and 5 of version; a version change needs this and the literals around
  // it updated.
  EXPECT_EQ(user_agent_token().size(), 20u);
  EXPECT_EQ(http_user_agent(), "ZenvaroWindows/1.0.0 (Windows app; +https://" + std::string(service_host) + ")");
  // The closing semicolon is part of the search, so a second source after the origin would fail
  // the test.
  EXPECT_NE(content_security_policy().find("connect-src https://" + std::string(service_host) + ";"),
            std::string::npos);
  EXPECT_EQ(update_endpoint(), service_origin() + "/download/windows/latest.json");
  EXPECT_EQ(update_pubkey.size(), 152u);
}

}  // namespace
}  // namespace zenvaro::config
