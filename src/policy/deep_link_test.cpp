#include "policy/deep_link.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config.hpp"
#include "config/testing/service_origin.hpp"
#include "policy/link_rules.hpp"

namespace zenvaro::policy {
namespace {

using config::testing::origin;

// A link the parser rejects gives "<unparsed>", which no row expects, so a broken link can't pass
// as one that deep_link_target refused.
std::string target_of(const std::string& link) {
  const auto parsed = url::parse(link);
  if (!parsed) return "<unparsed>";
  const auto target = deep_link_target(*parsed);
  return target ? target->href() : "<none>";
}

TEST(DeepLinkTarget, MapsPathAndOpenForms) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"zenvaro://sets", origin + "/sets"},
      {"zenvaro:sets", origin + "/sets"},
      {"zenvaro:///sets", origin + "/sets"},
      {"zenvaro://sets/", origin + "/sets"},
      {"zenvaro://", origin + "/"},
      {"zenvaro://cards/123?x=1#top", origin + "/cards/123?x=1#top"},
      {"ZENVARO://sets", origin + "/sets"},
      // The host of a non-special scheme keeps its case, and so does the path.
      {"zenvaro://Sets", origin + "/Sets"},
      {"zenvaro://open?url=" + origin + "%2Fcards%2F7%3Fv%3D2%23top", origin + "/cards/7?v=2#top"},
      {"zenvaro://open/?url=https%3A%2F%2Fwww." + std::string(config::service_host) + "%2Fsets",
       origin + "/sets"},
      {"zenvaro://open/x", origin + "/open/x"},
      {"zenvaro://open", "<none>"},
      {"zenvaro://open?url=https%3A%2F%2Felsewhere.example%2Fsets", "<none>"},
      {"zenvaro://open?url=not-a-url", "<none>"},
      {"zenvaro://open?url=" + origin + "%2Fauth%2Flogin", "<none>"},
      {"zenvaro://auth/login", "<none>"},
      {"zenvaro://oauth/token", "<none>"},
      // The parser reads %2e%2e as a dot-dot segment of the deep link itself.
      {"zenvaro://sets/%2e%2e/v1", origin + "/sets/v1"},
      {"zenvaro://sets/a%2Fb", "<none>"},
      {"zenvaro://sets/..%2Fv1", "<none>"},
      {"zenvaro://a/%20b", origin + "/a/%20b"},
      {"https://" + std::string(config::service_host) + "/sets", "<none>"},
      {"zenvaros://sets", "<none>"},
  };
  for (const auto& [link, expected] : cases) EXPECT_EQ(target_of(link), expected) << link;
}

TEST(DeepLinkTarget, CommandLineRule) {
  using Args = std::vector<std::string>;
  // Reduces the parsed address to text, so that a result compares directly with a string or with
  // nullopt.
  const auto link = [](const Args& arguments) -> std::optional<std::string> {
    const auto parsed = command_line_deep_link(arguments);
    if (!parsed) return std::nullopt;
    return parsed->href();
  };
  EXPECT_EQ(link(Args{"zenvaro", "zenvaro://sets"}), "zenvaro://sets");
  EXPECT_EQ(link(Args{"zenvaro"}), std::nullopt);
  // A second argument refuses the whole command line; the valid link in front of it isn't picked
  // out.
  EXPECT_EQ(link(Args{"zenvaro", "zenvaro://sets", "--x"}), std::nullopt);
  EXPECT_EQ(link(Args{"zenvaro", origin + "/sets"}), std::nullopt);
  // A bare word has no scheme, so it isn't an absolute address.
  EXPECT_EQ(link(Args{"zenvaro", "sets"}), std::nullopt);
  EXPECT_EQ(link(Args{"zenvaro", "ZENVARO://Sets"}), "zenvaro://Sets") << "as serialized";
  EXPECT_EQ(link(Args{"zenvaro", "zenvaro://sets/\xFF"}), "zenvaro://sets/%FF")
      << "bytes that are not UTF-8 come back percent-encoded";
}

TEST(SafeSiteUrl, AcceptsPlainPathsAndRefusesTheRest) {
  struct Case {
    std::string path;
    std::optional<std::string> fragment;
    std::string expected;
  };
  // "/apis/x" passes while "/api" doesn't, because a reserved name must match the whole first
  // segment. "/sets?a=%20" passes because the query isn't held to the path checks. The tab row
  // matters because URL parsers drop tabs, which would turn "/\t/evil.example" into
  // "//evil.example", an address with its own host. "\xc2\x85" is the UTF-8 form of the control
  // U+0085.
  const std::vector<Case> cases = {
      {"/sets", std::nullopt, origin + "/sets"},
      {"/", std::nullopt, origin + "/"},
      {"/sets?page=2", std::nullopt, origin + "/sets?page=2"},
      {"/sets?x=1", std::string("new"), origin + "/sets?x=1#new"},
      {"/apis/x", std::nullopt, origin + "/apis/x"},
      {"/sets?a=%20", std::nullopt, origin + "/sets?a=%20"},
      {"/Admin", std::nullopt, "<none>"},
      {"/api", std::nullopt, "<none>"},
      {"/_app/x", std::nullopt, "<none>"},
      {"/download/x", std::nullopt, "<none>"},
      {"/DEV", std::nullopt, "<none>"},
      {"/a/./b", std::nullopt, "<none>"},
      {"/a/..", std::nullopt, "<none>"},
      {"/a%2Fb", std::nullopt, "<none>"},
      {"/%2e", std::nullopt, "<none>"},
      {"/a%5cb", std::nullopt, "<none>"},
      {"/a b", std::nullopt, "<none>"},
      {"/caf\xc3\xa9", std::nullopt, "<none>"},
      {"/a\"b", std::nullopt, "<none>"},
      {"sets", std::nullopt, "<none>"},
      {"//evil.example/x", std::nullopt, "<none>"},
      {"/a\\b", std::nullopt, "<none>"},
      {"/\t/evil.example", std::nullopt, "<none>"},
      {"/a\xc2\x85", std::nullopt, "<none>"},
      {"", std::nullopt, "<none>"},
  };
  for (const Case& c : cases) {
    const auto answer = safe_site_url(c.path, c.fragment);
    EXPECT_EQ(answer ? answer->href() : "<none>", c.expected) << c.path;
  }
}

TEST(LinkRules, ReturnPathsAndLoopbackHosts) {
  EXPECT_TRUE(is_safe_return_path("/"));
  EXPECT_TRUE(is_safe_return_path("/collection?x=1"));
  // "/\\x" is a slash and one backslash, which browsers read like "//x".
  for (const char* bad : {"", "collection", "//x", "/\\x", "/a\x7f", "/a\x01", "https://x/"}) {
    EXPECT_FALSE(is_safe_return_path(bad)) << bad;
  }
  // ".localhost" and "127." sit exactly on the length limits of 10 and 4 characters.
  for (const char* loopback : {"localhost", "a.localhost", ".localhost", "::1", "[::1]", "127.0.0.1", "127.", "0.0.0.0"}) {
    EXPECT_TRUE(is_loopback_host(loopback)) << loopback;
  }
  // "mylocalhost" ends in the right word but lacks the dot before it, and "127" lacks the dot
  // after it.
  for (const char* other : {"x.localhos", "localhost.", "127", "10.0.0.1", "[::2]", "mylocalhost"}) {
    EXPECT_FALSE(is_loopback_host(other)) << other;
  }
}

}  // namespace
}  // namespace zenvaro::policy
