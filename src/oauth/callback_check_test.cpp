#include "oauth/callback_check.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oauth/testing/waiting_sign_in.hpp"

namespace zenvaro::oauth {
namespace {

using testing::waiting::callback;
using testing::waiting::issuer;
using testing::waiting::state;

struct Case {
  std::string target;
  CallbackCheck expected;
};

TEST(CheckCallback, VerdictTable) {
  std::string last_byte_wrong = state;
  last_byte_wrong.back() = 'k';
  std::string first_byte_wrong = state;
  first_byte_wrong.front() = 'R';
  const std::vector<Case> cases = {
      {callback + "&code=abc", CallbackCode{"abc"}},
      // The path must be exactly the callback's, after the URL parser's normalisation.
      {"/favicon.ico", CallbackNotFound{}},
      {"/", CallbackNotFound{}},
      {"/oauth/callback/?state=" + state + "&code=abc", CallbackNotFound{}},
      {"/OAUTH/CALLBACK?state=" + state + "&code=abc", CallbackNotFound{}},
      {"/oauth/%63allback?state=" + state + "&code=abc", CallbackNotFound{}},
      {"/oauth/x/../callback?state=" + state + "&code=abc", CallbackCode{"abc"}},
      {"/oauth/./callback?state=" + state + "&code=abc", CallbackCode{"abc"}},
      // A target the URL parser rejects.
      {"//[bad/oauth/callback?state=" + state + "&code=abc", CallbackNotFound{}},
      // State: missing, empty, other length, wrong anywhere.
      {"/oauth/callback?code=abc", CallbackMismatch{}},
      {"/oauth/callback?state=&code=abc", CallbackMismatch{}},
      {"/oauth/callback?state=" + state.substr(1) + "&code=abc", CallbackMismatch{}},
      {callback + "x&code=abc", CallbackMismatch{}},
      {"/oauth/callback?state=" + last_byte_wrong + "&code=abc", CallbackMismatch{}},
      {"/oauth/callback?state=" + first_byte_wrong + "&code=abc", CallbackMismatch{}},
      // The first state counts; a later matching one does not rescue it.
      {"/oauth/callback?state=" + last_byte_wrong + "&state=" + state + "&code=abc", CallbackMismatch{}},
      {callback + "&state=other&code=abc", CallbackCode{"abc"}},
      // The state is compared after form decoding.
      {"/oauth/callback?state=%51x7-mP_2vLk9sT4wYz8aBc1dEf3gHi5j&code=abc", CallbackCode{"abc"}},
      // Issuer: trailing slashes on either side do not matter, anything else does.
      {callback + "&iss=" + issuer + "&code=abc", CallbackCode{"abc"}},
      {callback + "&iss=" + issuer + "/&code=abc", CallbackCode{"abc"}},
      {callback + "&iss=" + issuer + "%2F%2F%2F&code=abc", CallbackCode{"abc"}},
      {callback + "&iss=https%3A%2F%2Fzenvaro.test%2F&code=abc", CallbackCode{"abc"}},
      {callback + "&iss=https://evil.test&code=abc", CallbackMismatch{}},
      {callback + "&iss=https://ZENVARO.test&code=abc", CallbackMismatch{}},
      {callback + "&iss=http://zenvaro.test&code=abc", CallbackMismatch{}},
      {callback + "&iss=" + issuer + "/v1&code=abc", CallbackMismatch{}},
      {callback + "&iss=&code=abc", CallbackMismatch{}},
      // Errors, with and without a description, win over a code.
      {callback + "&error=access_denied", CallbackRefused{"access_denied", std::nullopt}},
      {callback + "&error=access_denied&error_description=User+said+no%21",
       CallbackRefused{"access_denied", "User said no!"}},
      {callback + "&error=server_error&code=abc", CallbackRefused{"server_error", std::nullopt}},
      {callback + "&error=&error_description=", CallbackRefused{"", ""}},
      // A wrong state or issuer wins over an error.
      {"/oauth/callback?state=" + last_byte_wrong + "&error=access_denied", CallbackMismatch{}},
      {"/oauth/callback?error=access_denied", CallbackMismatch{}},
      {callback + "&iss=https://evil.test&error=access_denied", CallbackMismatch{}},
      // Codes: missing, empty, at and past the limit; decoded as a form value.
      {callback, CallbackIncomplete{}},
      {callback + "&code=", CallbackIncomplete{}},
      {callback + "&code", CallbackIncomplete{}},
      {callback + "&code=" + std::string(512, 'c'), CallbackCode{std::string(512, 'c')}},
      {callback + "&code=" + std::string(513, 'c'), CallbackIncomplete{}},
      {callback + "&code=a+b%2Bc%26d", CallbackCode{"a b+c&d"}},
      {callback + "&code=abc#fragment&code=x", CallbackCode{"abc"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(check_callback(c.target, state, issuer), c.expected) << c.target;
  }
}

// The limit is on the decoded code's bytes, not on the escapes in the target.
TEST(CheckCallback, CodeLimitCountsDecodedBytes) {
  std::string escaped;
  std::string decoded;
  for (int i = 0; i < 256; ++i) {
    escaped += "%C3%A9";
    decoded += "\xC3\xA9";
  }
  EXPECT_EQ(check_callback(callback + "&code=" + escaped, state, issuer), CallbackCheck(CallbackCode{decoded}));
  EXPECT_EQ(check_callback(callback + "&code=" + escaped + "a", state, issuer), CallbackCheck(CallbackIncomplete{}));
}

TEST(CheckCallback, ExpectedIssuerWithTrailingSlash) {
  EXPECT_EQ(check_callback(callback + "&iss=" + issuer + "&code=abc", state, issuer + "/"),
            CallbackCheck(CallbackCode{"abc"}));
  EXPECT_EQ(check_callback(callback + "&code=abc", state, issuer + "/"), CallbackCheck(CallbackCode{"abc"}));
}

}  // namespace
}  // namespace zenvaro::oauth
