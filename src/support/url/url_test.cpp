// Behaviour the rest of the client relies on, beyond the WPT tables: how
// references resolve against the service origin, hosts, ports and the
// deep-link scheme.

#include "support/url/url.hpp"

#include <gtest/gtest.h>

#include "support/url/wpt_test_support.hpp"

namespace zenvaro::url {
namespace {

struct Resolution {
  const char* input;
  const char* expected_href;  // nullptr: parsing fails
  const char* why;
};

void expect_resolutions(const char* base_text, std::initializer_list<Resolution> rows) {
  const auto base = parse(base_text);
  ASSERT_TRUE(base) << base_text;
  for (const auto& row : rows) {
    const wpt::ExactBuffer input(row.input);
    const auto url = parse(input.view(), &*base);
    if (row.expected_href == nullptr) {
      EXPECT_FALSE(url) << row.why << ": " << row.input << " gave " << url->href();
    } else {
      ASSERT_TRUE(url) << row.why << ": " << row.input;
      EXPECT_EQ(url->href(), row.expected_href) << row.why << ": " << row.input;
    }
  }
}

TEST(UrlResolve, AgainstServiceOrigin) {
  expect_resolutions("https://zenvaro.test/", {
      // Tabs and newlines vanish before parsing, so "/\t/" is "//": the
      // reference names another host.
      {"/\t/evil.example", "https://evil.example/", "tab makes it scheme-relative"},
      {"/\n/evil.example/x", "https://evil.example/x", "newline makes it scheme-relative"},
      {"/\r\n/evil.example", "https://evil.example/", "CR LF makes it scheme-relative"},
      // Special schemes read "\" as "/".
      {"\\\\evil.example\\x", "https://evil.example/x", "backslashes are slashes"},
      {"/\\evil.example", "https://evil.example/", "slash then backslash"},
      {"/sets\\base", "https://zenvaro.test/sets/base", "backslash in the path"},
      {"  /sets  ", "https://zenvaro.test/sets", "surrounding spaces are stripped"},
      {"/a/./b/../c", "https://zenvaro.test/a/c", "dot segments"},
      {"/a/%2e%2E/b", "https://zenvaro.test/b", "encoded dot segments"},
      {"/a%2Fb/c", "https://zenvaro.test/a%2Fb/c", "encoded slash stays one segment"},
      {"/a b\"<>`{}^", "https://zenvaro.test/a%20b%22%3C%3E%60%7B%7D%5E", "path percent-encode set"},
      {"/caf\xC3\xA9", "https://zenvaro.test/caf%C3%A9", "non-ASCII is UTF-8 percent-encoded"},
      {"/sets?q=a b'#f g", "https://zenvaro.test/sets?q=a%20b%27#f%20g", "special query and fragment sets"},
      {"?q", "https://zenvaro.test/?q", "query only"},
      {"sets", "https://zenvaro.test/sets", "path-relative"},
      {"//zenvaro.test:443/x", "https://zenvaro.test/x", "default port dropped"},
      {"https:sets", "https://zenvaro.test/sets", "same special scheme without slashes"},
      {"http://user:p@ss@host/", "http://user:p%40ss@host/", "second @ belongs to the password"},
      {"https://exa mple.test/", nullptr, "space in a host"},
      {"https://", nullptr, "empty host"},
      {"https://zenvaro.test:65536/", nullptr, "port out of range"},
      {"https://zenvaro.test:8x/", nullptr, "port not a number"},
  });
}

TEST(UrlResolve, AgainstDirectoryBase) {
  expect_resolutions("https://zenvaro.test/a/b?x#y", {
      {"", "https://zenvaro.test/a/b?x", "empty reference drops the fragment"},
      {"#z", "https://zenvaro.test/a/b?x#z", "fragment only"},
      {"c", "https://zenvaro.test/a/c", "sibling"},
      {"../../../c", "https://zenvaro.test/c", "cannot climb above the root"},
  });
}

TEST(UrlParse, Ports) {
  struct Row {
    const char* input;
    std::optional<std::uint16_t> port;
    const char* host_with_port;
  };
  for (const Row& row : std::initializer_list<Row>{
           {"https://zenvaro.test:443/", std::nullopt, "zenvaro.test"},
           {"https://zenvaro.test:0443/", std::nullopt, "zenvaro.test"},
           {"https://zenvaro.test:8443/", 8443, "zenvaro.test:8443"},
           {"http://zenvaro.test:80/", std::nullopt, "zenvaro.test"},
           {"http://zenvaro.test:443/", 443, "zenvaro.test:443"},
           {"wss://zenvaro.test:443/", std::nullopt, "zenvaro.test"},
           {"ftp://zenvaro.test:21/", std::nullopt, "zenvaro.test"},
           {"zenvaro://sets:443/", 443, "sets:443"},  // no default port
           {"https://zenvaro.test:/", std::nullopt, "zenvaro.test"},
       }) {
    const auto url = parse(row.input);
    ASSERT_TRUE(url) << row.input;
    EXPECT_EQ(url->port(), row.port) << row.input;
    EXPECT_EQ(url->host_with_port(), row.host_with_port) << row.input;
  }
}

TEST(UrlParse, Hosts) {
  struct Row {
    const char* input;
    const char* host;  // nullptr: parsing fails
  };
  for (const Row& row : std::initializer_list<Row>{
           {"https://ZenVaro.TEST/", "zenvaro.test"},
           {"https://zenvaro.test./", "zenvaro.test."},
           {"https://zen%76aro.test/", "zenvaro.test"},
           // IPv4 in every form the parser accepts.
           {"http://0x7f.1/", "127.0.0.1"},
           {"http://127.1/", "127.0.0.1"},
           {"http://2130706433/", "127.0.0.1"},
           {"http://0177.0.0.01/", "127.0.0.1"},
           {"http://0x7F000001/", "127.0.0.1"},
           {"http://127.0.0.1./", "127.0.0.1"},
           {"http://1.2.3.256/", nullptr},
           {"http://4294967296/", nullptr},
           {"http://1.2.3.4.5/", nullptr},
           {"http://1.2.3.09/", nullptr},
           {"http://foo.09/", nullptr},
           {"http://foo.0x/", nullptr},
           {"http://09.foo/", "09.foo"},
           // IPv6, compressed and lower-cased.
           {"http://[::1]/", "[::1]"},
           {"http://[0:0:0:0:0:0:0:1]/", "[::1]"},
           {"http://[1:0:0:2:0:0:0:3]/", "[1:0:0:2::3]"},
           {"http://[ABCD::]/", "[abcd::]"},
           {"http://[::ffff:127.0.0.1]/", "[::ffff:7f00:1]"},
           {"http://[::1/", nullptr},
           {"http://[::1::2]/", nullptr},
           {"http://[1:2:3:4:5:6:7:8:9]/", nullptr},
           // Forbidden code points, raw or percent-encoded.
           {"https://a<b/", nullptr},
           {"https://a%3Cb/", nullptr},
           {"https://a%25b/", nullptr},
           {"https://a^b/", nullptr},
       }) {
    const auto url = parse(row.input);
    if (row.host == nullptr) {
      EXPECT_FALSE(url) << row.input << " gave " << url->href();
    } else {
      ASSERT_TRUE(url) << row.input;
      EXPECT_EQ(url->hostname(), row.host) << row.input;
    }
  }
}

// UTS #46 through libidn2, including what libidn2's IDNA2008 rules would
// refuse on their own but the URL Standard accepts.
TEST(UrlParse, InternationalDomains) {
  struct Row {
    const char* input;
    const char* host;  // nullptr: parsing fails
    const char* why;
  };
  for (const Row& row : std::initializer_list<Row>{
           {"https://fa\xC3\x9F.EXAMPLE/", "xn--fa-hia.example", "nontransitional keeps sharp s"},
           {"https://\xEF\xBC\xA7\xEF\xBD\x8F.com/", "go.com", "full-width letters map to ASCII"},
           {"https://www.foo\xE3\x80\x82" "bar.com/", "www.foo.bar.com", "ideographic full stop"},
           {"https://\xE2\x98\x83.example/", "xn--n3h.example", "symbol valid in UTS #46"},
           {"https://xn--n3h.example/", "xn--n3h.example", "its A-label"},
           {"https://a-\xE2\x98\x83-.example/", "xn--a---tm5a.example", "CheckHyphens is false"},
           {"https://a\xC2\xB7" "b.example/", "xn--ab-0ea.example", "no CONTEXTO rules in UTS #46"},
           {"https://1x.\xD9\x8A/", "1x.xn--mhb", "digit label before an RTL label"},
           {"https://\xD9\x8A.1x/", nullptr, "digit label after an RTL label"},
           {"https://\xD9\x8A" "a/", nullptr, "Bidi rule inside a label"},
           {"https://\xE2\x80\x8D.example/", nullptr, "CheckJoiners"},
           {"https://xn--1ug.example/", nullptr, "CheckJoiners on an A-label"},
           {"https://xn--a.example/", nullptr, "invalid Punycode"},
           // Mapping may leave ASCII that is not a letter, digit or hyphen
           // beside non-ASCII; the A-label made of it parses again as itself.
           {"http://foo\xE3\x88\x82" "bar/", "xn--foo()bar-cc5a", "U+3202 maps to (U+1103)"},
           {"http://xn--foo()bar-cc5a/", "xn--foo()bar-cc5a", "its A-label"},
           {"http://XN--FOO()BAR-CC5A/", "xn--foo()bar-cc5a", "its A-label in upper case"},
           {"http:/~\xD6\x85", "xn--~-qdc", "tilde beside a non-ASCII letter"},
           {"http://xn--~-qdc/", "xn--~-qdc", "its A-label"},
           {"http://xn--(a)b-epa/", "xn--(a)b-epa", "punctuation in the basic part"},
           {"http://xn--()b-dma11563a/", nullptr, "an A-label of a mapped code point (U+FF21)"},
           {"http://xn--()-/", nullptr, "an A-label of ASCII alone"},
           {"http://-\xE4\xBD\xA0\xE5\xA5\xBD" "3t/", "xn---3t-y69dj67b", "leading hyphen"},
           {"http://xn---3t-y69dj67b/", "xn---3t-y69dj67b", "its A-label"},
           {"https://ba\xD0\x8F\xD0\x9Cp-/", "xn--bap--w5d3s", "trailing hyphen"},
           {"https://xn--bap--w5d3s/", "xn--bap--w5d3s", "its A-label"},
           {"https://\xC2\xAD/", nullptr, "empty after mapping"},
           // Labels that map to A-labels are checked as those A-labels.
           {"https:\xE2\x80\x8Bxn----apt", nullptr, "an ignored code point before an invalid A-label"},
           {"https://\xE2\x80\x8Bxn--a.example/", nullptr, "an ignored code point before invalid Punycode"},
           {"https://\xEF\xBD\x98\xEF\xBD\x8E--n3h.example/", "xn--n3h.example", "full-width xn-- before a valid one"},
           {"https://\xFF.example/", nullptr, "invalid UTF-8"},
           // Bidi is not checked by the relaxed lookup, so RTL there is refused.
           {"https://\xD9\x8A\xE2\x98\x83\xD9\x8A.example/", nullptr, "RTL label with a symbol"},
       }) {
    const wpt::ExactBuffer input(row.input);
    const auto url = parse(input.view());
    if (row.host == nullptr) {
      EXPECT_FALSE(url) << row.why << ": gave " << url->href();
    } else {
      ASSERT_TRUE(url) << row.why;
      EXPECT_EQ(url->hostname(), row.host) << row.why;
    }
  }
}

TEST(UrlParse, DeepLinkScheme) {
  // The host of a non-special URL is opaque: not lower-cased, not IDNA-encoded.
  const auto path_form = parse("zenvaro://Sets/Base%20Set?lang=EN#top");
  ASSERT_TRUE(path_form);
  EXPECT_FALSE(path_form->is_special());
  EXPECT_EQ(path_form->host(), "Sets");
  EXPECT_EQ(path_form->pathname(), "/Base%20Set");
  EXPECT_EQ(path_form->query(), "lang=EN");
  EXPECT_EQ(path_form->fragment(), "top");

  const auto opaque = parse("zenvaro:sets");
  ASSERT_TRUE(opaque);
  EXPECT_TRUE(opaque->has_opaque_path());
  EXPECT_EQ(opaque->host(), std::nullopt);
  EXPECT_EQ(opaque->pathname(), "sets");
  EXPECT_EQ(opaque->href(), "zenvaro:sets");

  const auto empty_host = parse("zenvaro:///sets");
  ASSERT_TRUE(empty_host);
  EXPECT_EQ(empty_host->host(), "");
  EXPECT_EQ(empty_host->pathname(), "/sets");

  const auto open = parse("zenvaro://open?url=https%3A%2F%2Fzenvaro.test%2Fsets%3Fa%3D1");
  ASSERT_TRUE(open);
  EXPECT_EQ(open->host(), "open");
  EXPECT_EQ(open->pathname(), "");
  EXPECT_EQ(open->query(), "url=https%3A%2F%2Fzenvaro.test%2Fsets%3Fa%3D1");

  const auto backslash = parse("ZENVARO://a/b\\c");
  ASSERT_TRUE(backslash);
  EXPECT_EQ(backslash->scheme(), "zenvaro");
  EXPECT_EQ(backslash->pathname(), "/b\\c");  // "\" is no separator here
  EXPECT_FALSE(parse("zenvaro://a\\b/"));      // but it is forbidden in a host
  EXPECT_FALSE(parse("x", "zenvaro:sets"));  // nothing resolves against an opaque path
}

TEST(UrlParse, Origins) {
  EXPECT_EQ(parse("https://zenvaro.test:8443/x?y").value().origin(), "https://zenvaro.test:8443");
  EXPECT_EQ(parse("https://zenvaro.test:443/x").value().origin(), "https://zenvaro.test");
  EXPECT_EQ(parse("blob:https://zenvaro.test/0b1d").value().origin(), "https://zenvaro.test");
  EXPECT_EQ(parse("blob:zenvaro://x/0b1d").value().origin(), "null");
  EXPECT_EQ(parse("zenvaro://sets").value().origin(), "null");
  EXPECT_EQ(parse("file:///tmp/x").value().origin(), "null");
}

TEST(UrlParse, InputsThatFail) {
  for (const char* input : {"", "  ", "sets", "//zenvaro.test/", "https:", "http://[::1]:99999/", "1http://x/"}) {
    EXPECT_FALSE(parse(input)) << input;
  }
  EXPECT_FALSE(parse("/sets", "not a base"));
}

TEST(UrlSetters, RejectedValuesLeaveTheUrlAlone) {
  auto url = parse("https://zenvaro.test:8443/sets#top");
  ASSERT_TRUE(url);
  const Url before = *url;
  url->set_protocol("zenvaro");  // special to non-special is refused
  url->set_protocol("1x");
  url->set_port("99999");
  url->set_port("x1");
  EXPECT_EQ(*url, before);

  url->set_port("443");
  EXPECT_EQ(url->port(), std::nullopt);
  url->set_protocol("http");
  EXPECT_EQ(url->href(), "http://zenvaro.test/sets#top");
  url->set_hash("");
  EXPECT_EQ(url->fragment(), std::nullopt);
  url->set_hash("#a b");
  EXPECT_EQ(url->hash(), "#a%20b");
}

}  // namespace
}  // namespace zenvaro::url
