/*
 * Tests the sign-in hand-off from issued code to live session, and the input readers around it.
 * The fixture's tests drive WebSessions through a clock moved by hand, so expiry needs no waiting.
 * The other tests call free functions that keep no state between cases: the reader of the hand-off
 * request body, the return path filter and the cookie lookup.
 */
#include <gtest/gtest.h>

#include "handoff_routes.hpp"
#include "test_support.hpp"
#include "web_paths.hpp"
#include "web_sessions.hpp"

namespace zenvaro::devservice {
namespace {

using testing::rfc_challenge;
using testing::rfc_verifier;

class HandoffTest : public ::testing::Test {
 protected:
  // Must stay declared before web: members are built in this order, and web's initializer already
  // calls clock.clock().
  testing::ManualClock clock;
  WebSessions web{clock.clock()};
};

TEST_F(HandoffTest, TheRightVerifierStartsASessionOfTheCodesUser) {
  const std::string code = web.issue_handoff_code("usr_dev", rfc_challenge);
  const auto session = web.redeem_handoff(code, rfc_verifier);
  ASSERT_TRUE(session.ok()) << session.error();
  EXPECT_EQ(web.user_of_session(session.value()), "usr_dev");
}

TEST_F(HandoffTest, ACodeWorksOnceAndAWrongVerifierUsesItUp) {
  const std::string used = web.issue_handoff_code("usr_dev", rfc_challenge);
  ASSERT_TRUE(web.redeem_handoff(used, rfc_verifier).ok());
  EXPECT_FALSE(web.redeem_handoff(used, rfc_verifier).ok());

  // A fresh code is needed because the first is spent. The guess has 43 characters, the shortest
  // length RFC 7636 allows, and after it even the right verifier is refused.
  const std::string guessed = web.issue_handoff_code("usr_dev", rfc_challenge);
  EXPECT_FALSE(web.redeem_handoff(guessed, std::string(43, 'a')).ok());
  EXPECT_FALSE(web.redeem_handoff(guessed, rfc_verifier).ok());
}

TEST_F(HandoffTest, RefusesTheChallengeItselfAnUnknownCodeAndAnOldCode) {
  // Sending the challenge as its own verifier would pass if the two were compared directly instead
  // of hashing the verifier first.
  EXPECT_FALSE(web.redeem_handoff(web.issue_handoff_code("usr_dev", rfc_challenge), rfc_challenge).ok());
  EXPECT_FALSE(web.redeem_handoff("never-issued", rfc_verifier).ok());
  const std::string old = web.issue_handoff_code("usr_dev", rfc_challenge);
  // One second past handoff_lifetime, which is 60. The code was never redeemed, so its age is the
  // reason for the refusal.
  clock.advance(std::chrono::seconds(61));
  EXPECT_FALSE(web.redeem_handoff(old, rfc_verifier).ok());
}

TEST_F(HandoffTest, EndingASessionForgetsIt) {
  const std::string session = web.start_session("usr_dev");
  web.end_session(session);
  EXPECT_FALSE(web.user_of_session(session));
}

TEST(HandoffRequestTest, ReadsOnlyAnS256ChallengeObject) {
  const std::string challenge = rfc_challenge;
  const auto ok = read_handoff_request(R"({"code_challenge":")" + challenge + R"(","code_challenge_method":"S256"})");
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok.value(), challenge);
  // The objects fail one at a time: no method, the "plain" method, a challenge that is too short,
  // and one that is a number.
  const std::string refused[] = {
      "",
      "not json",
      "[]",
      R"({"code_challenge":")" + challenge + R"("})",
      R"({"code_challenge":")" + challenge + R"(","code_challenge_method":"plain"})",
      R"({"code_challenge":"short","code_challenge_method":"S256"})",
      R"({"code_challenge":42,"code_challenge_method":"S256"})",
  };
  for (const std::string& body : refused) {
    EXPECT_FALSE(read_handoff_request(body).ok()) << body;
  }
}

TEST(ReturnPathTest, KeepsSameSitePathsOnly) {
  // Anything refused becomes "/". Browsers read "//host" and "/\host" as another site, and a raw
  // line break could start a new header.
  const std::pair<const char*, const char*> cases[] = {
      {"/collection/alerts", "/collection/alerts"},
      {"/search?q=drake", "/search?q=drake"},
      {"/", "/"},
      {"", "/"},
      {"collection", "/"},
      {"//evil.example/", "/"},
      {"/\\evil.example/", "/"},
      {"https://evil.example/", "/"},
      {"/a\r\nSet-Cookie: x=1", "/"},
      {"/a\tb", "/"},
      {"/a\xC2\x85", "/"},          // U+0085, a C1 control
      {"/caf\xC3\xA9", "/caf%C3%A9"},  // other non-ASCII is kept, encoded for the header
      {"/a b", "/a%20b"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(safe_return_path(input), expected) << input;
  }
}

TEST(CookieTest, FindsTheSessionCookieAmongOthers) {
  EXPECT_EQ(cookie_value("a=1; zv_rt=abc; b=2", "zv_rt"), "abc");
  EXPECT_EQ(cookie_value("zv_rt=abc", "zv_rt"), "abc");
  // The name must match whole: one cookie here merely ends with it and the other merely begins
  // with it.
  EXPECT_FALSE(cookie_value("xzv_rt=abc; zv_rtx=1", "zv_rt"));
  EXPECT_FALSE(cookie_value("", "zv_rt"));
}

}  // namespace
}  // namespace zenvaro::devservice
