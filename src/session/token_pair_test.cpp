/*
 * Checks the decoding of token answers and the arithmetic of token expiry, with no session or
 * network behind them. Decoding cases hand token_pair_from a ready answer or error; expiry cases
 * compare exact time points.
 */
#include "session/token_pair.hpp"

#include <limits>

#include <gtest/gtest.h>

namespace zenvaro::session {
namespace {

using std::chrono::seconds;

TEST(TokenPairTest, ReadsThePairAndIgnoresOtherMembers) {
  const auto answer = token_pair_from(HttpAnswer{
      200, R"({"access_token":"a","token_type":"Bearer","expires_in":3600,"refresh_token":"r","user_id":null})"});
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, (TokenPair{"a", "r", 3600}));
  // A lifetime of 0 decodes: the lower bound is applied by token_expiry, not by the decoder.
  const auto with_user = token_pair_from(
      HttpAnswer{200, R"({"access_token":"a","refresh_token":"r","expires_in":0,"user_id":"u"})"});
  EXPECT_TRUE(with_user);
}

TEST(TokenPairTest, AnythingElseIsUndecodable) {
  // Each body breaks one rule: a missing member, a wrong type, a negative, fractional or quoted
  // number, a repeated member, text after the object, or no object at all.
  const char* bodies[] = {
      R"({"refresh_token":"r","expires_in":1})",
      R"({"access_token":"a","expires_in":1})",
      R"({"access_token":"a","refresh_token":"r"})",
      R"({"access_token":1,"refresh_token":"r","expires_in":1})",
      R"({"access_token":"a","refresh_token":"r","expires_in":-1})",
      R"({"access_token":"a","refresh_token":"r","expires_in":1.5})",
      R"({"access_token":"a","refresh_token":"r","expires_in":"60"})",
      R"({"access_token":"a","refresh_token":"r","expires_in":1,"user_id":7})",
      R"({"access_token":"a","access_token":"b","refresh_token":"r","expires_in":1})",
      R"({"access_token":"a","refresh_token":"r","expires_in":1} {})",
      "",
      "[]",
  };
  for (const char* body : bodies) {
    const auto answer = token_pair_from(HttpAnswer{200, body});
    ASSERT_FALSE(answer) << body;
    // A failed parse and a failed decoding give the same error, so callers cannot tell them apart.
    EXPECT_EQ(answer.error(), ApiError::unreachable("error decoding response body")) << body;
  }
}

TEST(TokenPairTest, FailuresAndRefusalsPassThrough) {
  EXPECT_EQ(token_pair_from(ApiError::unreachable("timeout")).error(), ApiError::unreachable("timeout"));
  EXPECT_EQ(token_pair_from(HttpAnswer{400, R"({"error":"invalid_grant"})"}).error(), ApiError::signed_out());
  // "oops" holds no error code to read, so the word "error" stands in for it.
  EXPECT_EQ(token_pair_from(HttpAnswer{500, "oops"}).error(), ApiError::http(500, "error"));
}

TEST(TokenExpiryTest, AMinuteEarlyButAtLeastTenSeconds) {
  const std::chrono::steady_clock::time_point now{seconds(1000)};
  // 71 - 60 = 11 is just above the floor and 70 meets it exactly; 59 and 0 would wrap if 60 were
  // subtracted unsigned. At the top, 60 over the limit lands on the year and 61 is cut back to it.
  const std::pair<std::uint64_t, seconds> cases[] = {
      {3600, seconds(3540)}, {71, seconds(11)}, {70, seconds(10)}, {59, seconds(10)}, {0, seconds(10)},
      {longest_token_lifetime + 60, seconds(longest_token_lifetime)},
      {longest_token_lifetime + 61, seconds(longest_token_lifetime)},
  };
  for (const auto& [expires_in, lifetime] : cases) {
    EXPECT_EQ(token_expiry(now, expires_in), now + lifetime) << expires_in;
  }
}

// Converting these to a clock's nanoseconds unclamped overflows, which the
// undefined-behaviour sanitizer reports; a wrap would make every token look
// expired.
TEST(TokenExpiryTest, HugeLifetimesStopAtAYearOnEveryClock) {
  // 10^10 seconds are 10^19 nanoseconds, past the signed 64-bit limit of about 9.2 * 10^18. The
  // last value does not even fit a signed count of seconds.
  const std::uint64_t huge[] = {10'000'000'000ULL, std::numeric_limits<std::int64_t>::max(),
                                std::numeric_limits<std::uint64_t>::max()};
  const auto steady_now = std::chrono::steady_clock::now();
  const auto system_now = std::chrono::system_clock::now();
  for (const std::uint64_t expires_in : huge) {
    EXPECT_EQ(token_expiry(steady_now, expires_in), steady_now + seconds(longest_token_lifetime)) << expires_in;
    EXPECT_EQ(token_expiry(system_now, expires_in), system_now + seconds(longest_token_lifetime)) << expires_in;
  }
}

}  // namespace
}  // namespace zenvaro::session
