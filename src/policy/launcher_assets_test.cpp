/*
 * Checks the embedded launcher files against their sources in app/, then the page against the
 * rules it is served under. The script hash is computed afresh from the served bytes, so an
 * embedded hash that no longer matches launcher.js fails here. The app/ path is relative, so the
 * tests need a working directory that contains it.
 */
#include "policy/launcher_assets.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "config/config.hpp"

namespace zenvaro::policy {
namespace {

constexpr std::string_view host_placeholder = "@ZENVARO_SERVICE_HOST@";

// Reports a missing file with ADD_FAILURE because the ASSERT macros return without a value and
// can't be used in a function that returns a string.
std::string served(std::string_view path) {
  const auto asset = find_launcher_asset(path);
  if (!asset) {
    ADD_FAILURE() << path << " is not served";
    return {};
  }
  return std::string(asset->bytes);
}

// The source file under app/ with the host filled in as the build should.
std::string expected_bytes(const std::string& name) {
  // A file that can't be opened leaves the text empty, which then shows up as a mismatch with the
  // served bytes.
  std::ifstream in("app/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::string bytes = text.str();
  // The search resumes where the host was just written, so the loop ends only because the host
  // doesn't itself contain the placeholder.
  for (auto at = bytes.find(host_placeholder); at != std::string::npos;
       at = bytes.find(host_placeholder, at)) {
    bytes.replace(at, host_placeholder.size(), config::service_host);
  }
  return bytes;
}

std::string sha256_base64(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  // The length macro counts the terminating NUL, which lets the array be returned as a C string.
  char text[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES,
                                      sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(text, sizeof text, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return text;
}

TEST(LauncherAssets, ServesEachPageFileWithItsType) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"index.html", "text/html; charset=utf-8"},
      {"launcher.js", "text/javascript; charset=utf-8"},
      {"launcher.css", "text/css; charset=utf-8"},
      {"mark.svg", "image/svg+xml"},
  };
  // A file added to the configured list without a row here fails at once, so its type can't go
  // unchecked.
  ASSERT_EQ(cases.size(), config::launcher_files.size());
  for (const auto& [name, mime_type] : cases) {
    const auto asset = find_launcher_asset("/" + name);
    ASSERT_TRUE(asset) << name;
    EXPECT_EQ(asset->mime_type, mime_type) << name;
    EXPECT_EQ(asset->bytes, expected_bytes(name)) << name;
  }
}

TEST(LauncherAssets, ServesNothingElse) {
  // The lookup drops one leading slash and then compares exactly, case included. "//index.html"
  // therefore looks for "/index.html" and finds nothing, and a query or fragment has to be removed
  // before the call.
  for (const std::string_view path :
       {"", "/", "/x", "index.html", "/index.html/..", "/INDEX.HTML", "/index.htm",
        "//index.html", "/app/index.html", "/index.html?x=1", "/index.html#x", "/./index.html",
        "/launcher.js ", "/mark.svg/"}) {
    EXPECT_FALSE(find_launcher_asset(path)) << path;
  }
}

TEST(LauncherAssets, FilesCarryTheServiceHostAndNoPlaceholder) {
  for (const auto name : config::launcher_files) {
    const std::string bytes = served("/" + std::string(name));
    EXPECT_EQ(bytes.find(host_placeholder), std::string::npos) << name;
    // Catches any other marker of the same shape that the build left unfilled.
    EXPECT_FALSE(std::regex_search(bytes, std::regex("@[A-Z_]+@"))) << name;
  }
  const std::string host(config::service_host);
  EXPECT_NE(served("/index.html").find("Opening " + host + "\u2026</p>"), std::string::npos);
  EXPECT_NE(served("/launcher.js").find("\"" + host + "\""), std::string::npos);
}

TEST(LauncherAssets, PolicyAllowsExactlyTheServedScriptByHash) {
  // sodium_init returns 1 when the library was already initialized, so only a negative result is a
  // failure.
  ASSERT_GE(sodium_init(), 0);
  const std::string script = served("/launcher.js");
  const std::string hash = sha256_base64(script);
  // 32 digest bytes make 11 groups of up to three, each written as 4 characters: 44 with padding.
  ASSERT_EQ(hash.size(), 44u);

  std::string expected = config::content_security_policy();
  const std::string directive = "script-src 'self';";
  const auto at = expected.find(directive);
  ASSERT_NE(at, std::string::npos);
  // Only script-src is changed in the expected text, so the comparison also proves that the other
  // directives stay as configured.
  expected.replace(at, directive.size(), "script-src 'self' 'sha256-" + hash + "';");
  EXPECT_EQ(launcher_content_security_policy(), expected);
}

TEST(LauncherAssets, PageHasNoInlineScriptOrStyle) {
  const std::string html = served("/index.html");
  // [\s\S] is used because a dot doesn't match line breaks in this regex grammar, and the lazy *?
  // stops at the first closing tag instead of running on to the last.
  const std::regex script_tag(R"(<script\b([^>]*)>([\s\S]*?)</script>)", std::regex::icase);
  int scripts = 0;
  for (std::sregex_iterator it(html.begin(), html.end(), script_tag), end; it != end; ++it) {
    ++scripts;
    EXPECT_NE((*it)[1].str().find("src="), std::string::npos) << it->str();
    EXPECT_TRUE((*it)[2].str().empty()) << it->str();
  }
  EXPECT_EQ(scripts, 1);
  EXPECT_FALSE(std::regex_search(html, std::regex(R"(<style\b)", std::regex::icase)));
  EXPECT_FALSE(std::regex_search(html, std::regex(R"(\sstyle\s*=)", std::regex::icase)));
  // Matches event handler attributes such as onclick=, which count as inline script under a
  // content security policy.
  EXPECT_FALSE(std::regex_search(html, std::regex(R"(\son[a-z]+\s*=)", std::regex::icase)));
  EXPECT_EQ(html.find("javascript:"), std::string::npos);
}

TEST(LauncherAssets, PageReferencesOnlyServedFiles) {
  const std::string html = served("/index.html");
  const std::regex reference(R"#(\s(?:src|href)="([^"]*)")#");
  std::vector<std::string> references;
  for (std::sregex_iterator it(html.begin(), html.end(), reference), end; it != end; ++it) {
    references.push_back((*it)[1].str());
    EXPECT_TRUE(find_launcher_asset("/" + references.back())) << references.back();
  }
  // The list is in page order and keeps repeats, so moving a reference or adding a second one
  // fails too.
  EXPECT_EQ(references, (std::vector<std::string>{"launcher.css", "launcher.js", "mark.svg"}));
}

TEST(LauncherAssets, PageAddressCarriesTheFragmentAsGiven) {
  EXPECT_EQ(launcher_page_address("/"), "zenvaro-asset://localhost/index.html#/");
  // %26 has to stay encoded: as a plain "&" it would end the value of q at "a".
  EXPECT_EQ(launcher_page_address("/search?q=a%26b"),
            "zenvaro-asset://localhost/index.html#/search?q=a%26b");
  EXPECT_EQ(launcher_page_address(""), "zenvaro-asset://localhost/index.html#");
  EXPECT_EQ(launcher_waiting_address("/search?q=a%26b"), "zenvaro-asset://localhost/index.html?waiting#/search?q=a%26b");
  const auto address = url::parse(config::service_origin() + "/search?q=a%26b#top");
  ASSERT_TRUE(address);
  EXPECT_EQ(launcher_fragment(*address), "/search?q=a%26b");
}

}  // namespace
}  // namespace zenvaro::policy
