/*
 * Sends form fields through the token and revocation answers into a real OAuthGrants, then checks
 * the JSON and whether the access tokens still name a user. The fixture gives each test empty
 * grants and a manual clock, so expiry is tested without waiting. Helpers build a valid exchange,
 * and the tests alter it, repeat it or move the clock.
 */
#include <gtest/gtest.h>

#include "encoding.hpp"
#include "oauth_grants.hpp"
#include "test_support.hpp"
#include "token_endpoint.hpp"

namespace zenvaro::devservice {
namespace {

using testing::rfc_challenge;
using testing::rfc_verifier;
using std::chrono::seconds;

constexpr const char* redirect = "http://127.0.0.1:53100/oauth/callback";

class TokenEndpointTest : public ::testing::Test {
 protected:
  // Binds the code to the same redirect and challenge that exchange_form() answers, so an
  // unchanged form succeeds.
  std::string new_code() { return grants.issue_code({redirect, rfc_challenge}); }

  // The order matters: AFailedAttemptUsesTheCodeUp reaches redirect_uri by its index, 3.
  FormFields exchange_form(const std::string& code) {
    return {{"grant_type", "authorization_code"},
            {"client_id", "zenvaro-windows"},
            {"code", code},
            {"redirect_uri", redirect},
            {"code_verifier", rfc_verifier}};
  }

  JsonAnswer exchange(const FormFields& form) { return answer_token_request(grants, form, seconds(3600)); }

  JsonAnswer refresh(const std::string& token) {
    return answer_token_request(
        grants, {{"grant_type", "refresh_token"}, {"client_id", "zenvaro-windows"}, {"refresh_token", token}},
        seconds(3600));
  }

  // Must stay above `grants`, which is built from it; members are initialised in the order of
  // declaration.
  testing::ManualClock clock;
  OAuthGrants grants{clock.clock()};
};

// The other tests rely on this verifier and challenge matching, so a failure here explains
// failures there.
TEST(PkceTest, MatchesTheExampleOfRfc7636) { EXPECT_EQ(pkce_s256(rfc_verifier), rfc_challenge); }

TEST_F(TokenEndpointTest, ExchangesACodeForATokenPair) {
  const JsonAnswer answer = exchange(exchange_form(new_code()));
  ASSERT_EQ(answer.status, 200) << answer.body;
  EXPECT_EQ(answer.body["token_type"], "Bearer");
  EXPECT_EQ(answer.body["expires_in"], 3600);
  EXPECT_EQ(answer.body["user_id"], "usr_dev");
  ASSERT_TRUE(answer.body["refresh_token"].is_string());
  EXPECT_EQ(grants.user_of_access_token(answer.body["access_token"].get<std::string>()), "usr_dev");
}

// A row either replaces `field` with `value` or removes `drop`, and leaves the unused pointers
// null.
struct ExchangeCase {
  const char* name;
  const char* field;  // the field to change; nullptr for a field to drop
  const char* value;
  const char* drop;
  int status;
  const char* error;
};

// Each row changes one thing about an otherwise valid exchange.
TEST_F(TokenEndpointTest, RefusesExchangesThatBreakARule) {
  // Values that are present but wrong give invalid_grant, while missing fields give
  // invalid_request. "short" fails on length, being under 43 characters; the challenge sent as
  // verifier fails because it is hashed once more before the comparison.
  const ExchangeCase cases[] = {
      {"verifier of another challenge", "code_verifier", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", nullptr, 400,
       "invalid_grant"},
      {"verifier too short to be one", "code_verifier", "short", nullptr, 400, "invalid_grant"},
      {"challenge sent as verifier", "code_verifier", rfc_challenge, nullptr, 400, "invalid_grant"},
      {"other loopback port", "redirect_uri", "http://127.0.0.1:53101/oauth/callback", nullptr, 400, "invalid_grant"},
      {"redirect with a trailing slash", "redirect_uri", "http://127.0.0.1:53100/oauth/callback/", nullptr, 400,
       "invalid_grant"},
      {"unknown code", "code", "not-a-code", nullptr, 400, "invalid_grant"},
      {"other client", "client_id", "zenvaro-mac", nullptr, 401, "invalid_client"},
      {"unsupported grant", "grant_type", "password", nullptr, 400, "unsupported_grant_type"},
      {"no verifier", nullptr, nullptr, "code_verifier", 400, "invalid_request"},
      {"no redirect_uri", nullptr, nullptr, "redirect_uri", 400, "invalid_request"},
      {"no client_id", nullptr, nullptr, "client_id", 400, "invalid_request"},
      {"no grant_type", nullptr, nullptr, "grant_type", 400, "invalid_request"},
  };
  for (const ExchangeCase& c : cases) {
    // Each row needs its own code. A shared one would be used up by the first row that reached it,
    // and later rows could fail for that reason instead of their own.
    FormFields form = exchange_form(new_code());
    for (auto& [name, value] : form) {
      // The null test comes first because comparing a std::string with a null pointer is
      // undefined.
      if (c.field != nullptr && name == c.field) {
        value = c.value;
      }
    }
    if (c.drop != nullptr) {
      std::erase_if(form, [&](const auto& f) { return f.first == c.drop; });
    }
    const JsonAnswer answer = exchange(form);
    // The row's name is printed on failure, since the loop carries on and the line number alone
    // would not tell the rows apart.
    EXPECT_EQ(answer.status, c.status) << c.name;
    EXPECT_EQ(answer.body["error"], c.error) << c.name;
  }
}

TEST_F(TokenEndpointTest, RefusesARepeatedParameter) {
  FormFields form = exchange_form(new_code());
  // The valid code is still in the form. Taking the first value would succeed and taking the
  // second would give invalid_grant, so invalid_request shows that the repetition itself is
  // refused.
  form.emplace_back("code", "second");
  const JsonAnswer answer = exchange(form);
  EXPECT_EQ(answer.status, 400);
  EXPECT_EQ(answer.body["error"], "invalid_request");
}

TEST_F(TokenEndpointTest, AFailedAttemptUsesTheCodeUp) {
  const std::string code = new_code();
  FormFields wrong = exchange_form(code);
  // Index 3 is redirect_uri. The code is genuine, so this attempt reaches its record and marks it
  // used before the mismatch is found.
  wrong[3].second = "http://127.0.0.1:1/oauth/callback";
  ASSERT_EQ(exchange(wrong).status, 400);
  // This form is right in every field and fails only because of the earlier attempt.
  EXPECT_EQ(exchange(exchange_form(code)).body["error"], "invalid_grant");
}

TEST_F(TokenEndpointTest, AReplayedCodeRevokesWhatItGave) {
  const std::string code = new_code();
  const JsonAnswer first = exchange(exchange_form(code));
  ASSERT_EQ(first.status, 200);
  const JsonAnswer replay = exchange(exchange_form(code));
  EXPECT_EQ(replay.status, 400);
  EXPECT_EQ(replay.body["error"], "invalid_grant");
  // The replay must also end the tokens handed out by the first, valid exchange: the access token
  // names nobody and the refresh token is refused.
  EXPECT_FALSE(grants.user_of_access_token(first.body["access_token"].get<std::string>()));
  EXPECT_EQ(refresh(first.body["refresh_token"]).body["error"], "invalid_grant");
}

TEST_F(TokenEndpointTest, CodesExpireAfterAMinute) {
  // Both codes are issued at the same moment. One is redeemed at 59 seconds and the other at 61,
  // on either side of the 60-second lifetime.
  const std::string fresh = new_code();
  const std::string old = new_code();
  clock.advance(std::chrono::seconds(59));
  EXPECT_EQ(exchange(exchange_form(fresh)).status, 200);
  clock.advance(std::chrono::seconds(2));
  EXPECT_EQ(exchange(exchange_form(old)).body["error"], "invalid_grant");
}

TEST_F(TokenEndpointTest, RefreshRotatesAndAReusedTokenEndsTheFamily) {
  const JsonAnswer first = exchange(exchange_form(new_code()));
  const JsonAnswer second = refresh(first.body["refresh_token"]);
  ASSERT_EQ(second.status, 200) << second.body;
  EXPECT_NE(second.body["refresh_token"], first.body["refresh_token"]);
  EXPECT_NE(second.body["access_token"], first.body["access_token"]);

  // The first refresh token was rotated by the call above, so showing it again counts as a replay
  // and revokes the family.
  const JsonAnswer reuse = refresh(first.body["refresh_token"]);
  EXPECT_EQ(reuse.status, 400);
  EXPECT_EQ(reuse.body["error"], "invalid_grant");
  // The rotated token is no good either once its family has been replayed.
  EXPECT_EQ(refresh(second.body["refresh_token"]).body["error"], "invalid_grant");
  // The access token had most of its 3600 seconds left, so it is the revoked family that ends it.
  EXPECT_FALSE(grants.user_of_access_token(second.body["access_token"].get<std::string>()));
}

TEST_F(TokenEndpointTest, UnknownRefreshTokenIsAnInvalidGrant) {
  // No record matches, so there is no family to revoke, and the answer has the same error code as
  // for a used token.
  const JsonAnswer answer = refresh("zvr_never_issued");
  EXPECT_EQ(answer.status, 400);
  EXPECT_EQ(answer.body["error"], "invalid_grant");
}

TEST_F(TokenEndpointTest, AccessTokensLastTheirLifetime) {
  // Calls the endpoint directly because the exchange() helper fixes the lifetime at 3600 seconds.
  const JsonAnswer pair = answer_token_request(grants, exchange_form(new_code()), seconds(60));
  const std::string access = pair.body["access_token"];
  EXPECT_EQ(pair.body["expires_in"], 60);
  clock.advance(std::chrono::seconds(59));
  EXPECT_TRUE(grants.user_of_access_token(access));
  // Brings the clock to exactly 60 seconds, where the token is already invalid.
  clock.advance(std::chrono::seconds(1));
  EXPECT_FALSE(grants.user_of_access_token(access));
  // The refresh token has no expiry of its own and still works after the access token has run out.
  EXPECT_EQ(refresh(pair.body["refresh_token"]).status, 200);
}

TEST_F(TokenEndpointTest, RevokingARefreshTokenEndsItsAccessTokens) {
  const JsonAnswer pair = exchange(exchange_form(new_code()));
  // A second family, there to show that revoking the first leaves other sign-ins alone.
  const JsonAnswer other = exchange(exchange_form(new_code()));
  const JsonAnswer revoked = answer_revoke_request(
      grants, {{"token", pair.body["refresh_token"]}, {"client_id", "zenvaro-windows"}});
  EXPECT_EQ(revoked.status, 200);
  EXPECT_FALSE(grants.user_of_access_token(pair.body["access_token"].get<std::string>()));
  EXPECT_EQ(refresh(pair.body["refresh_token"]).body["error"], "invalid_grant");
  EXPECT_TRUE(grants.user_of_access_token(other.body["access_token"].get<std::string>()));
}

TEST_F(TokenEndpointTest, RevocationOfUnknownTokensSucceedsButNeedsTheClient) {
  // An unknown token matches nothing and still gets 200. A wrong client gives 401 even so, and a
  // request without a token gives 400.
  EXPECT_EQ(answer_revoke_request(grants, {{"token", "whatever"}, {"client_id", "zenvaro-windows"}}).status, 200);
  EXPECT_EQ(answer_revoke_request(grants, {{"token", "whatever"}, {"client_id", "other"}}).status, 401);
  EXPECT_EQ(answer_revoke_request(grants, {{"client_id", "zenvaro-windows"}}).status, 400);
}

}  // namespace
}  // namespace zenvaro::devservice
