#include <gtest/gtest.h>

#include "authorize_request.hpp"
#include "test_support.hpp"

namespace zenvaro::devservice {
namespace {

TEST(LoopbackCallbackTest, AcceptsOnlyTheNativeLoopbackForm) {
  const std::pair<const char*, bool> cases[] = {
      {"http://127.0.0.1:53100/oauth/callback", true},
      {"http://127.0.0.1:1/oauth/callback", true},
      {"http://127.0.0.1:65535/oauth/callback", true},
      {"http://127.0.0.1:65536/oauth/callback", false},
      {"http://127.0.0.1:0/oauth/callback", false},
      {"http://127.0.0.1:080/oauth/callback", false},  // a leading zero is another spelling of the port
      {"http://127.0.0.1/oauth/callback", false},
      {"http://127.0.0.1:/oauth/callback", false},
      {"http://localhost:53100/oauth/callback", false},
      {"http://[::1]:53100/oauth/callback", false},
      {"https://127.0.0.1:53100/oauth/callback", false},
      {"http://127.0.0.1:53100/oauth/callback/", false},
      {"http://127.0.0.1:53100/oauth/callback?x=1", false},
      {"http://127.0.0.1:53100/other", false},
      {"http://127.0.0.1:53100@evil.example/oauth/callback", false},
      {"http://127.0.0.1:5x100/oauth/callback", false},
  };
  for (const auto& [uri, expected] : cases) {
    EXPECT_EQ(is_loopback_callback(uri), expected) << uri;
  }
}

FormFields valid_request() {
  return {{"client_id", "zenvaro-windows"},
          {"response_type", "code"},
          {"redirect_uri", "http://127.0.0.1:53100/oauth/callback"},
          {"code_challenge", testing::rfc_challenge},
          {"code_challenge_method", "S256"},
          {"state", "st4te"},
          {"provider", "apple"}};
}

TEST(AuthorizeRequestTest, ReadsAValidRequest) {
  const auto request = read_authorize_request(valid_request());
  ASSERT_TRUE(request.ok());
  EXPECT_EQ(request.value().redirect_uri, "http://127.0.0.1:53100/oauth/callback");
  EXPECT_EQ(request.value().code_challenge, testing::rfc_challenge);
  EXPECT_EQ(request.value().state, "st4te");
  EXPECT_EQ(request.value().provider, "apple");
}

struct RefusalCase {
  const char* name;
  const char* field;
  const char* value;  // nullptr drops the field
  const char* error;
  bool back_to_client;
};

TEST(AuthorizeRequestTest, RefusesBrokenRequestsAndSaysWhereTheAnswerGoes) {
  // Without a known client and a loopback redirect the answer must not be sent
  // anywhere (RFC 6749 section 4.1.2.1); every other fault goes back to the client.
  const RefusalCase cases[] = {
      {"unknown client", "client_id", "other-app", "invalid_client", false},
      {"no client", "client_id", nullptr, "invalid_request", false},
      {"redirect to a web host", "redirect_uri", "https://evil.example/oauth/callback", "invalid_request", false},
      {"no redirect", "redirect_uri", nullptr, "invalid_request", false},
      {"token response type", "response_type", "token", "unsupported_response_type", true},
      {"plain method", "code_challenge_method", "plain", "invalid_request", true},
      {"no method", "code_challenge_method", nullptr, "invalid_request", true},
      {"no challenge", "code_challenge", nullptr, "invalid_request", true},
      {"short challenge", "code_challenge", "abc", "invalid_request", true},
      {"challenge with a plus", "code_challenge", "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw+cM", "invalid_request",
       true},
      {"unknown provider", "provider", "facebook", "invalid_request", true},
  };
  for (const RefusalCase& c : cases) {
    FormFields params = valid_request();
    if (c.value == nullptr) {
      std::erase_if(params, [&](const auto& f) { return f.first == c.field; });
    } else {
      for (auto& [name, value] : params) {
        if (name == c.field) value = c.value;
      }
    }
    const auto outcome = read_authorize_request(params);
    ASSERT_FALSE(outcome.ok()) << c.name;
    EXPECT_EQ(outcome.error().error, c.error) << c.name;
    EXPECT_EQ(outcome.error().redirect_uri.has_value(), c.back_to_client) << c.name;
    if (c.back_to_client) {
      EXPECT_EQ(outcome.error().state, "st4te") << c.name;
    }
  }
}

TEST(AuthorizeRequestTest, RefusesRepeatedParameters) {
  for (const char* name : {"redirect_uri", "state", "code_challenge"}) {
    FormFields params = valid_request();
    params.emplace_back(name, *first_value(params, name));
    EXPECT_FALSE(read_authorize_request(params).ok()) << name;
  }
}

TEST(CallbackAddressTest, FormEncodesTheAnswer) {
  EXPECT_EQ(callback_address("http://127.0.0.1:5/oauth/callback",
                             {{"code", "a b+c"}, {"state", "x&y"}, {"iss", "https://zenvaro.test"}}),
            "http://127.0.0.1:5/oauth/callback?code=a+b%2Bc&state=x%26y&iss=https%3A%2F%2Fzenvaro.test");
}

}  // namespace
}  // namespace zenvaro::devservice
