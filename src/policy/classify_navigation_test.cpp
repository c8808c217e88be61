/*
 * Checks the navigation policy in two ways: tables of addresses with their exact decisions, and a
 * large random mix of address parts held to general rules. The tables pin single spellings and
 * near misses, including the decoded sign-in parameters. The random test knows no expected
 * decision for an address; it works out from the parsed parts whether staying in the window can be
 * right at all.
 */
#include "policy/classify_navigation.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "config/config.hpp"
#include "config/testing/service_origin.hpp"
#include "policy/link_rules.hpp"

namespace zenvaro::policy {
namespace {

using config::testing::origin;
const std::string host = std::string(config::service_host);

// toupper is undefined for negative values other than EOF, and char may be signed, so each byte
// goes through unsigned char first.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The address stays empty for kinds that carry none, and the table test compares it all the same,
// so an allow or block that returned an address would fail.
struct Case {
  std::string input;
  NavKind kind;
  std::string address = {};
};

TEST(ClassifyNavigation, DecisionTable) {
  const std::string asset_scheme(config::local_asset_scheme);
  // The asset origin's web form is a loopback name here: nothing of ours answers it.
  const std::string asset_host = std::string(config::local_asset_scheme) + ".localhost";
  // Rows often come in pairs around one rule. Port 443 on https is the default and stays in the
  // window, while 8443 leaves it; "/v1/out/ebay/123" is external, while "/v1/outlet" is not. For
  // navigate the third field is the rewritten address and not the input: http with port 8080 and
  // "/x?y=1#z" must come back as https without the port, its query and fragment kept.
  const std::vector<Case> cases = {
      {origin + "/cards/1", NavKind::allow},
      {"https://www." + host + "/cards/1", NavKind::allow},
      {"https://" + upper(host) + "/x", NavKind::allow},
      {"http://" + host + ":8080/x?y=1#z", NavKind::navigate, origin + "/x?y=1#z"},
      {"http://www." + host + "/a", NavKind::navigate, "https://www." + host + "/a"},
      {"https://" + host + ":8443/x", NavKind::external, "https://" + host + ":8443/x"},
      {"https://" + host + ":443/x", NavKind::allow},
      // A trailing dot is another host name for the policy.
      {"https://" + host + "./x", NavKind::external, "https://" + host + "./x"},
      {origin + "/auth/login/", NavKind::allow},
      {origin + "/auth/logout", NavKind::sign_out},
      {origin + "/AUTH/LOGOUT", NavKind::allow},
      {origin + "/v1/out/ebay/123", NavKind::external, origin + "/v1/out/ebay/123"},
      {origin + "/download/windows/latest.json", NavKind::external,
       origin + "/download/windows/latest.json"},
      {origin + "/v1/outlet", NavKind::allow},
      // Loopback in every spelling is refused; other private addresses are the browser's.
      {"http://localhost:1420/", NavKind::block},
      {"http://127.0.0.1/", NavKind::block},
      {"http://127.9.9.9:9/", NavKind::block},
      {"http://0x7f.1/", NavKind::block},
      {"http://[::1]:8080/", NavKind::block},
      {"http://0.0.0.0/", NavKind::block},
      {"https://evil.localhost/", NavKind::block},
      {"http://10.0.0.1/", NavKind::external, "http://10.0.0.1/"},
      // The launcher's own origin, in both forms, and near misses.
      {"http://" + asset_host + "/index.html", NavKind::block},
      {"https://" + asset_host + "/index.html", NavKind::block},
      {"http://" + asset_host + ":8080/index.html", NavKind::block},
      {asset_scheme + "://localhost/index.html#/sets", NavKind::allow},
      {asset_scheme + "://elsewhere/index.html", NavKind::block},
      {"https://accounts.google.com/signin", NavKind::provider_page,
       "https://accounts.google.com/signin"},
      {"https://appleid.apple.com/auth", NavKind::provider_page, "https://appleid.apple.com/auth"},
      {"https://mail.google.com/", NavKind::external, "https://mail.google.com/"},
      {"https://checkout.stripe.com/c/pay/1", NavKind::checkout, "https://checkout.stripe.com/c/pay/1"},
      {"https://stripe.com/", NavKind::checkout, "https://stripe.com/"},
      {"https://notstripe.com/", NavKind::external, "https://notstripe.com/"},
      {"https://link.com/pay", NavKind::checkout, "https://link.com/pay"},
      {"about:blank", NavKind::allow},
      {"about:blank#x", NavKind::block},
      {"about:srcdoc", NavKind::block},
      {"blob:" + origin + "/9f2c", NavKind::allow},
      {"blob:https://elsewhere.example/9f2c", NavKind::block},
      {"mailto:help@" + host, NavKind::external, "mailto:help@" + host},
      {"tel:+15551234", NavKind::external, "tel:+15551234"},
      {"file:///etc/hosts", NavKind::block},
      {"data:text/html,hi", NavKind::block},
      {"javascript:alert(1)", NavKind::block},
      {"ws://" + host + "/", NavKind::block},
      {"wss://" + host + "/", NavKind::block},
      {"zenvaro://sets", NavKind::navigate, origin + "/sets"},
      {"zenvaro://auth/login", NavKind::block},
      {"not a url", NavKind::block},
      {"", NavKind::block},
  };
  for (const Case& c : cases) {
    const NavDecision decision = classify_navigation(c.input);
    // Comparing names instead of enum values makes a failure readable, and the input is printed to
    // tell the rows apart.
    EXPECT_EQ(nav_kind_name(decision.kind), nav_kind_name(c.kind)) << c.input;
    EXPECT_EQ(decision.address, c.address) << c.input;
  }
}

// The query includes its question mark, or is empty, because it is appended directly to the login
// path.
struct SignInCase {
  std::string query;
  std::optional<std::string> provider;
  std::string return_to;
};

TEST(ClassifyNavigation, BrowserSignInPayload) {
  // The return path is judged in its decoded form. "%2F%5C" turns into a slash and a backslash,
  // "%0A" into a line feed and "%C2%85" into a control character above ASCII, and all three fall
  // back to "/". In the accepted "/sets?x=1+2" the plus has become a space.
  const std::vector<SignInCase> cases = {
      {"", std::nullopt, "/"},
      {"?provider=apple&return_to=%2Fcollection", "apple", "/collection"},
      {"?provider=google", "google", "/"},
      {"?provider=Apple", std::nullopt, "/"},
      // Only the first provider pair counts.
      {"?provider=facebook&provider=google", std::nullopt, "/"},
      {"?return_to=/sets?x=1+2", std::nullopt, "/sets?x=1 2"},
      {"?return_to=%2F%2Fevil.example", std::nullopt, "/"},
      {"?return_to=%2F%5Cevil.example", std::nullopt, "/"},
      {"?return_to=https%3A%2F%2Fevil.example", std::nullopt, "/"},
      {"?return_to=%2Fa%0Ab", std::nullopt, "/"},
      {"?return_to=%2Fa%C2%85b", std::nullopt, "/"},
      {"?return_to=", std::nullopt, "/"},
  };
  for (const SignInCase& c : cases) {
    const NavDecision decision = classify_navigation(origin + "/auth/login" + c.query);
    // A wrong kind ends the test at once, since the two fields below are filled only for a browser
    // sign-in.
    ASSERT_EQ(decision.kind, NavKind::browser_sign_in) << c.query;
    EXPECT_EQ(decision.provider, c.provider) << c.query;
    EXPECT_EQ(decision.return_to, c.return_to) << c.query;
  }
}

// These texts are spelled out because the table test uses nav_kind_name on both sides and would
// not notice a changed name.
TEST(ClassifyNavigation, DecisionNames) {
  EXPECT_EQ(nav_kind_name(NavKind::sign_out), "sign-out");
  EXPECT_EQ(nav_kind_name(NavKind::browser_sign_in), "browser-sign-in");
  EXPECT_EQ(nav_kind_name(NavKind::provider_page), "provider-page");
}

// Over many generated addresses: only the service, the launcher's origin,
// about:blank and service blobs stay in the window, and loopback is always refused.
TEST(ClassifyNavigation, NothingElseStaysInTheWindow) {
  // "blob:https" becomes a blob URL with an https address inside once "://" and a host are added.
  // No scheme here yields about:blank, so the rule below does not list it.
  const std::vector<std::string> schemes = {"http", "https", "HTTPS", "ftp", "ws", "file", "blob:https",
                                            "zenvaro", std::string(config::local_asset_scheme)};
  // The list mixes the service's names with close relatives: other letter case, a trailing dot, a
  // subdomain and an encoded dot. Loopback appears as names, as short and hexadecimal IPv4 forms
  // and as IPv6.
  const std::vector<std::string> hosts = {host, "www." + host, "WWW." + host, host + ".", "x." + host,
                                          "localhost", "LocalHost", "a.localhost",
                                          std::string(config::local_asset_scheme) + ".localhost", "127.0.0.1", "127.1",
                                          "0x7f000001", "[::1]", "[0:0::1]", "0.0.0.0", "10.1.2.3",
                                          "accounts.google.com", "checkout.stripe.com", "example.com",
                                          host + "%2e", "xn--zenvro-zta.test"};
  const std::vector<std::string> ports = {"", ":443", ":80", ":8080", ":1"};
  // Some entries are meant to be changed or rejected by the parser, such as the dot segments and
  // the tab.
  const std::vector<std::string> paths = {"/", "/auth/login", "/auth/logout", "/v1/out/x", "/sets",
                                          "/download/", "/%2F%2Fevil", "/a/../b", "/\t/x"};
  const std::vector<std::string> tails = {"", "?q=1", "#f", "?return_to=//x#y"};
  // A fixed seed repeats the same addresses on every run with a given standard library, so a
  // failure can be reproduced. The distribution's algorithm is not fixed by the C++ standard, so
  // another library may draw others.
  std::mt19937 rng(20261213);
  auto pick = [&rng](const std::vector<std::string>& items) -> const std::string& {
    // Both bounds are inclusive, hence the minus one. An empty list would wrap it round to the
    // largest value, so every list needs an entry.
    return items[std::uniform_int_distribution<std::size_t>(0, items.size() - 1)(rng)];
  };
  // The lists allow 9 x 21 x 5 x 9 x 4 = 34020 combinations, so 20000 draws with repeats sample
  // them and do not cover them all.
  for (int i = 0; i < 20000; ++i) {
    const std::string address = pick(schemes) + "://" + pick(hosts) + pick(ports) + pick(paths) + pick(tails);
    const NavDecision decision = classify_navigation(address);
    const auto parsed = url::parse(address);
    // Some combinations are not valid URLs. They must be blocked, and there are no parsed parts
    // for the rules below to look at.
    if (!parsed) {
      EXPECT_EQ(decision.kind, NavKind::block) << address;
      continue;
    }
    // The host is lowered here by the test's own means, so the rules do not lean on the policy's
    // helper for letter case.
    std::string lowered = parsed->host().value_or("");
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool web = parsed->scheme() == "http" || parsed->scheme() == "https";
    const bool local_asset = parsed->scheme() == config::local_asset_scheme && parsed->host() == "localhost";
    // Both kinds act on the window itself: allow loads the page there and sign_out is reserved for
    // the service's own logout path. Either one is right only for an address that meets one of the
    // three conditions below.
    if (decision.kind == NavKind::allow || decision.kind == NavKind::sign_out) {
      const bool service_host = web && (lowered == host || lowered == "www." + host);
      // The outer blob address does not name the service as its host, so the address inside is
      // parsed and judged instead.
      const auto inner = parsed->scheme() == "blob" ? url::parse(parsed->pathname()) : std::nullopt;
      const bool service_blob = inner && is_service_url(*inner);
      EXPECT_TRUE(service_host || local_asset || service_blob) << address;
    }
    // The rule is held to web addresses because the launcher's own scheme uses localhost as its
    // host and has to stay allowed.
    if (web && is_loopback_host(lowered)) {
      EXPECT_EQ(decision.kind, NavKind::block) << address;
    }
  }
}

}  // namespace
}  // namespace zenvaro::policy
