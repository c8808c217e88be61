/*
 * Checks the generated form scripts as exact text, and which inputs are refused. A helper wraps an
 * expected path and field object in the full script, so a change of quoting, field order or
 * wording fails a comparison. The refusal tests sit at the edges of the length limits and the
 * alphabet.
 */
#include "sign_in/form_post_script.hpp"

#include <gtest/gtest.h>

namespace zenvaro::sign_in {
namespace {

// Both arguments are already JSON, so each test spells out the escaping itself. The script text is
// a second copy of the builder's, and the two must change together.
std::string script_for(const std::string& path_json, const std::string& fields_json) {
  return "(()=>{const f=document.createElement('form');f.method='POST';f.action=" + path_json +
         ";f.style.display='none';for(const [k,v] of Object.entries(" + fields_json +
         ")){const i=document.createElement('input');i.type='hidden';i.name=k;i.value=v;f.appendChild(i);}"
         "(document.body||document.documentElement).appendChild(f);f.submit();})();";
}

TEST(FormPostScriptTest, WritesThePathAndTheFieldsSortedAsJson) {
  EXPECT_EQ(form_post_script("/auth/logout", {}), script_for(R"("/auth/logout")", "{}"));
  EXPECT_EQ(form_post_script("/p", {{"b", "2"}, {"a", "1"}, {"b", "3"}}), script_for(R"("/p")", R"({"a":"1","b":"3"})"))
      << "sorted by name, the later of two equal names wins";
  // The quotes, newline, backslash and byte 0x01 come out escaped, while the two UTF-8 bytes and
  // the slash pass unchanged. The expected text is split because a raw literal cannot hold hex
  // escapes.
  EXPECT_EQ(form_post_script("/p", {{"v", "say \"hi\"\nback\\slash\x01 \xc3\xa9/"}}),
            script_for(R"("/p")", R"({"v":"say \"hi\"\nback\\slash\u0001 )"
                                  "\xc3\xa9"
                                  R"(/"})"));
}

TEST(FormPostScriptTest, RefusesPathsOffTheService) {
  // The last path ends in the UTF-8 bytes of the control character U+0085.
  for (const char* path : {"", "x", "//x", "/\\x", "/a\tb", "/a\xc2\x85"}) {
    EXPECT_FALSE(form_post_script(path, {})) << path;
  }
}

TEST(HandoffScriptTest, PostsCodeVerifierAndReturnPathInOrder) {
  const std::string verifier(43, 'v');
  // "code" sorts before "code_verifier" because a prefix comes first.
  EXPECT_EQ(handoff_script("abcdefghijklmnopqrst", verifier, "/collection"),
            script_for(R"("/auth/handoff")",
                       R"({"code":"abcdefghijklmnopqrst","code_verifier":")" + verifier + R"(","return_to":"/collection"})"));
  for (const char* unsafe : {"//evil.example", "/a\tb", ""}) {
    const auto script = handoff_script("c", verifier, unsafe);
    ASSERT_TRUE(script) << unsafe;
    EXPECT_NE(script->find(R"("return_to":"/"})"), std::string::npos) << unsafe;
  }
}

TEST(HandoffScriptTest, AcceptsOnlyUnreservedCodesAndVerifiersOfTheirLengths) {
  const std::string verifier(43, 'v');
  const std::string unreserved = "AZaz09-._~";
  EXPECT_TRUE(handoff_script(unreserved, verifier, "/"));
  EXPECT_TRUE(handoff_script(std::string(512, 'c'), std::string(128, 'v'), "/"));
  for (const std::string& code : {std::string(), std::string(513, 'c'), std::string("a/b"), std::string("a+b"),
                                  std::string("a=b"), std::string("a b")}) {
    EXPECT_FALSE(handoff_script(code, verifier, "/")) << code;
  }
  // The last one has 43 characters, so its length passes and only the "!" is refused.
  for (const std::string& bad_verifier : {std::string(42, 'v'), std::string(129, 'v'), std::string(42, 'v') + "!"}) {
    EXPECT_FALSE(handoff_script("code", bad_verifier, "/")) << bad_verifier;
  }
}

}  // namespace
}  // namespace zenvaro::sign_in
