/*
 * Pins down the exact wording of each kind of error, the mapping from answers and transport
 * failures to those kinds, and the range of statuses that count as success. The cases are plain
 * calls that share no state, so their order does not matter.
 */
#include "session/api_error.hpp"

#include <gtest/gtest.h>

#include "config/config.hpp"

namespace zenvaro::session {
namespace {

TEST(ApiErrorTest, EachKindHasItsSentence) {
  EXPECT_EQ(ApiError::unreachable("timeout").text(), "Zenvaro can't be reached right now (timeout).");
  EXPECT_EQ(ApiError::signed_out().text(), "Your Zenvaro sign-in has ended. Please sign in again.");
  const std::string host(config::service_host);
  EXPECT_EQ(ApiError::not_available().text(), "This isn't available on " + host + " yet.");
  EXPECT_EQ(ApiError::http(400, "invalid_request").text(), host + " answered 400 (invalid_request).");
  // 65535 is the largest status a std::uint16_t can hold.
  EXPECT_EQ(ApiError::http(65535, "error").text(), host + " answered 65535 (error).");
}

TEST(ApiErrorTest, AnswersBecomeErrorsByStatusAndCode) {
  struct Case {
    std::uint16_t status;
    std::string body;
    ApiError expected;
  };
  // In the row with the member given twice, a lenient parser would keep one of the equal values
  // and report a sign-out; the strict one refuses the body, so the code falls back to "error".
  const Case cases[] = {
      {400, R"({"error":"invalid_grant"})", ApiError::signed_out()},
      {400, R"({"error":"invalid_request"})", ApiError::http(400, "invalid_request")},
      // Only a 400 turns invalid_grant into a sign-out.
      {403, R"({"error":"invalid_grant"})", ApiError::http(403, "invalid_grant")},
      {401, "", ApiError::signed_out()},
      {401, "<html>", ApiError::signed_out()},
      {404, R"({"error":"not_found"})", ApiError::not_available()},
      {500, "oops", ApiError::http(500, "error")},
      {500, R"({"error":5})", ApiError::http(500, "error")},
      {500, R"(["error"])", ApiError::http(500, "error")},
      {502, R"({"message":"bad gateway"})", ApiError::http(502, "error")},
      // A body that is not exactly one JSON value reads as null.
      {400, R"({"error":"invalid_grant"} trailing)", ApiError::http(400, "error")},
      {400, R"({"error":"invalid_grant","error":"invalid_grant"})", ApiError::http(400, "error")},
      {302, "", ApiError::http(302, "error")},
  };
  for (const Case& c : cases) {
    // Equality compares every field, so a sign-out that carried a leftover status or code would
    // fail too. The streamed status and body name the row.
    EXPECT_EQ(error_from_answer(HttpAnswer{c.status, c.body}), c.expected) << c.status << " " << c.body;
  }
}

TEST(ApiErrorTest, TransportFailuresCarryTheClientsDescription) {
  const std::pair<TransportFailure, const char*> cases[] = {
      {TransportFailure::timeout, "timeout"},
      {TransportFailure::sending, "error sending request"},
      {TransportFailure::body, "request or response body error"},
      {TransportFailure::decoding, "error decoding response body"},
      {TransportFailure::builder, "builder error"},
  };
  for (const auto& [failure, detail] : cases) {
    EXPECT_EQ(error_from_transport(failure), ApiError::unreachable(detail));
  }
}

TEST(HttpAnswerTest, OnlyTwoHundredsSucceed) {
  // The extra parentheses keep the comma inside the braces from splitting the macro's argument.
  EXPECT_TRUE((HttpAnswer{200, ""}.success()));
  EXPECT_TRUE((HttpAnswer{299, ""}.success()));
  EXPECT_FALSE((HttpAnswer{199, ""}.success()));
  EXPECT_FALSE((HttpAnswer{300, ""}.success()));
  EXPECT_FALSE((HttpAnswer{302, ""}.success()));
}

}  // namespace
}  // namespace zenvaro::session
