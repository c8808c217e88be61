// Round trips through the real routes on loopback, over plain HTTP.
#include <gtest/gtest.h>

#include <chrono>

#include <nlohmann/json.hpp>

#include "form.hpp"
#include "test_support.hpp"

namespace zenvaro::devservice {
namespace {

using nlohmann::json;
using testing::rfc_challenge;
using testing::rfc_verifier;

// The same address goes into the authorize request and the token exchange. Nothing needs to listen
// there, because the tests read the redirect's headers instead of following it.
constexpr const char* redirect_uri = "http://127.0.0.1:53100/oauth/callback";
constexpr const char* form_type = "application/x-www-form-urlencoded";

// Returns a fresh copy of a complete authorize request for each caller to extend or alter. Keep
// the order: one test replaces the redirect_uri by its index, 2.
FormFields authorize_params() {
  return {{"client_id", "zenvaro-windows"},
          {"response_type", "code"},
          {"redirect_uri", redirect_uri},
          {"code_challenge", rfc_challenge},
          {"code_challenge_method", "S256"},
          {"state", "s-123"}};
}

// Turns the redirect's query back into fields, so tests compare values and not their place in the
// URL. The result is dereferenced unchecked, so the request must have got an answer.
FormFields location_query(const httplib::Result& result) {
  return parse_form(query_of(result->get_header_value("Location")));
}

// Returns the name and value pair up to the first semicolon, such as "zv_rt=abc" from "zv_rt=abc;
// Path=/", which is the form a Cookie header takes. Without a semicolon, find gives npos and the
// whole string comes back.
std::string session_from(const httplib::Result& result) {
  const std::string set_cookie = result->get_header_value("Set-Cookie");
  EXPECT_TRUE(set_cookie.starts_with("zv_rt=")) << set_cookie;
  return set_cookie.substr(0, set_cookie.find(';'));
}

class ServiceHttpTest : public ::testing::Test {
 protected:
  // Encodes the fields and sends them with the form content type. Callers get the raw result,
  // since many of them expect an error status.
  httplib::Result post_form(const std::string& path, const FormFields& fields, const httplib::Headers& headers = {}) {
    return site->Post(path, headers, serialize_form(fields), form_type);
  }

  // Trades a code for tokens with the verifier that belongs to the challenge in authorize_params.
  // The path is a parameter so that a test can stay within the /v1 family.
  json exchange(const std::string& code, const std::string& path = "/oauth/token") {
    const auto result = post_form(path, {{"grant_type", "authorization_code"},
                                         {"client_id", "zenvaro-windows"},
                                         {"code", code},
                                         {"redirect_uri", redirect_uri},
                                         {"code_verifier", rfc_verifier}});
    // EXPECT and not ASSERT, because gtest's fatal assertions work only in functions that return
    // void. After a failure the body is still parsed, and text that isn't JSON throws.
    EXPECT_EQ(result->status, 200) << result->body;
    return json::parse(result->body);
  }

  // Gets a token straight from the control side, so tests of other routes needn't go through
  // consent first.
  std::string access_token() { return live.control_call("POST", "/tokens").body["access_token"]; }

  // Must stay declared before the client: members are built in this order and destroyed in
  // reverse, so the service exists when the client is made and outlives it.
  testing::LiveService live;
  std::unique_ptr<httplib::Client> site = live.site();
};

TEST_F(ServiceHttpTest, ConsentApprovalRedirectsWithCodeStateAndIssuer) {
  const auto page = site->Get("/oauth/authorize?" + serialize_form(authorize_params()));
  ASSERT_EQ(page->status, 200);
  EXPECT_NE(page->body.find(">Approve</button>"), std::string::npos);
  EXPECT_NE(page->body.find(">Deny</button>"), std::string::npos);

  // The consent form's post repeats the authorize parameters and adds the decision, so the request
  // is rebuilt from the same fields here.
  FormFields decision = authorize_params();
  decision.emplace_back("decision", "approve");
  const auto approved = post_form("/oauth/authorize", decision);
  ASSERT_EQ(approved->status, 303);
  const std::string location = approved->get_header_value("Location");
  // Pins the code as the first query parameter, directly after the unchanged redirect address.
  EXPECT_TRUE(location.starts_with(std::string(redirect_uri) + "?code=")) << location;
  const FormFields answer = location_query(approved);
  EXPECT_EQ(first_value(answer, "state"), "s-123");
  EXPECT_EQ(first_value(answer, "iss"), "https://zenvaro.test");
  // Spending the code shows that it is bound to this client, redirect address and challenge, and
  // isn't just a value in the URL.
  EXPECT_TRUE(exchange(*first_value(answer, "code"))["access_token"].is_string());
}

// A denial goes back by the same redirect as an approval, with state and issuer still present, so
// the client can match it to its request.
TEST_F(ServiceHttpTest, DenyingSendsAccessDeniedBack) {
  FormFields decision = authorize_params();
  decision.emplace_back("decision", "deny");
  const auto denied = post_form("/oauth/authorize", decision);
  ASSERT_EQ(denied->status, 303);
  const FormFields answer = location_query(denied);
  EXPECT_EQ(first_value(answer, "error"), "access_denied");
  EXPECT_EQ(first_value(answer, "state"), "s-123");
  EXPECT_EQ(first_value(answer, "iss"), "https://zenvaro.test");
  // An error answer must not carry a code as well.
  EXPECT_FALSE(first_value(answer, "code"));
}

TEST_F(ServiceHttpTest, AutoApprovalRedirectsAtOnce) {
  // With this switch on, the GET itself redirects with 302. No page is shown and no form is
  // posted, unlike the 303 that follows a decision.
  ASSERT_EQ(live.control_call("POST", "/settings", R"({"auto_approve":true})").status, 200);
  // Authorize and token both use the /v1 paths here, so the second family is covered for the whole
  // flow.
  const auto result = site->Get("/v1/oauth/authorize?" + serialize_form(authorize_params()));
  ASSERT_EQ(result->status, 302);
  EXPECT_TRUE(exchange(*first_value(location_query(result), "code"), "/v1/oauth/token")["refresh_token"].is_string());
}

TEST_F(ServiceHttpTest, AnUntrustedRedirectIsNeverFollowed) {
  FormFields params = authorize_params();
  // Index 2 is redirect_uri in authorize_params; every other parameter stays valid, so the address
  // alone causes the refusal.
  params[2].second = "https://evil.example/oauth/callback";
  const auto result = site->Get("/oauth/authorize?" + serialize_form(params));
  EXPECT_EQ(result->status, 400);
  // The error must stay on a page of this server. A Location header would send the browser to the
  // very address that was refused.
  EXPECT_FALSE(result->has_header("Location"));
  EXPECT_NE(result->body.find("<title>"), std::string::npos);
}

TEST_F(ServiceHttpTest, PathSwitchDecidesWhichOAuthFamilyAnswers) {
  // Each row holds a mode and the status the token endpoint of each family gives in it: 400 means
  // the route ran and refused the token, 404 that the family is closed.
  struct Row {
    const char* mode;
    int oauth_status;
    int v1_status;
  };
  // A well-formed request with a token the service never issued, so an open route has a definite
  // answer, 400, that can't be mistaken for a closed path.
  const FormFields unknown_refresh = {
      {"grant_type", "refresh_token"}, {"client_id", "zenvaro-windows"}, {"refresh_token", "zvr_unknown"}};
  for (const Row row : {Row{"oauth", 400, 404}, Row{"v1", 404, 400}, Row{"both", 400, 400}}) {
    // All rows share one server, and each post replaces the mode the row before it set.
    ASSERT_EQ(live.control_call("POST", "/settings", json{{"oauth_paths", row.mode}}.dump()).status, 200);
    EXPECT_EQ(post_form("/oauth/token", unknown_refresh)->status, row.oauth_status) << row.mode;
    EXPECT_EQ(post_form("/v1/oauth/token", unknown_refresh)->status, row.v1_status) << row.mode;
    // Revoking an unknown token still gives 200 on an open path, so only the 404 tells whether the
    // family is closed.
    EXPECT_EQ(post_form("/oauth/revoke", {{"token", "x"}, {"client_id", "zenvaro-windows"}})->status,
              row.oauth_status == 404 ? 404 : 200)
        << row.mode;
    // The client's discovery probe (a bare GET) must see 404 only on the closed family.
    EXPECT_EQ(site->Get("/oauth/authorize")->status == 404, row.oauth_status == 404) << row.mode;
    // Compares two booleans, since an open family may answer a GET without parameters with any
    // status but 404. For the "oauth" row both sides are true here; for "v1" both are false.
    EXPECT_EQ(site->Get("/v1/oauth/authorize")->status == 404, row.v1_status == 404) << row.mode;
  }
  // The last row left both families open, so this request reaches the token route and shows that
  // its 400 means invalid_grant.
  const auto closed = post_form("/oauth/token", unknown_refresh);
  EXPECT_EQ(json::parse(closed->body)["error"], "invalid_grant");
}

TEST_F(ServiceHttpTest, AlertsNeedAValidBearerToken) {
  // The alert has to exist before it can be fired, so the order of these two calls matters.
  ASSERT_EQ(live.control_call("POST", "/alerts", R"({"id":"a1","card_name":"Ember Drake"})").status, 200);
  ASSERT_EQ(live.control_call("POST", "/alerts/fire", R"({"id":"a1","message":"Ember Drake is $40.00"})").status, 200);

  const auto anonymous = site->Get("/v1/me/alerts");
  EXPECT_EQ(anonymous->status, 401);
  // A 401 names the scheme it wants in this header, which lets a client tell a missing token from
  // other refusals.
  EXPECT_EQ(anonymous->get_header_value("WWW-Authenticate"), "Bearer");

  const httplib::Headers bearer = {{"Authorization", "Bearer " + access_token()}};
  const auto list = site->Get("/v1/me/alerts", bearer);
  ASSERT_EQ(list->status, 200);
  const json items = json::parse(list->body)["items"];
  ASSERT_EQ(items.size(), 1u);
  // This time comes from the fire call above; the alert was created without one.
  EXPECT_TRUE(items[0]["last_fired_at"].is_string());
  const auto events = site->Get("/v1/me/alerts/a1/events", bearer);
  EXPECT_EQ(json::parse(events->body)["items"][0]["message"], "Ember Drake is $40.00");
  // With a valid token an unknown alert is a 404, so the token check and the lookup stay distinct.
  EXPECT_EQ(site->Get("/v1/me/alerts/zz/events", bearer)->status, 404);

  // Expires the tokens on the server while the test keeps its header, so the same request changes
  // from 200 to 401.
  ASSERT_EQ(live.control_call("POST", "/tokens/expire").status, 200);
  const auto expired = site->Get("/v1/me/alerts", bearer);
  EXPECT_EQ(expired->status, 401);
  EXPECT_EQ(json::parse(expired->body)["error"], "invalid_token");
}

TEST_F(ServiceHttpTest, RevokingEverythingEndsRefreshes) {
  // Keeps the whole pair, because the refresh token is what gets tried after the revocation.
  const json pair = live.control_call("POST", "/tokens").body;
  ASSERT_EQ(live.control_call("POST", "/tokens/revoke").status, 200);
  const auto refreshed = post_form("/oauth/token", {{"grant_type", "refresh_token"},
                                                    {"client_id", "zenvaro-windows"},
                                                    {"refresh_token", pair["refresh_token"]}});
  EXPECT_EQ(refreshed->status, 400);
  // The request is well formed, so this error code shows that the token was turned down and not
  // the form.
  EXPECT_EQ(json::parse(refreshed->body)["error"], "invalid_grant");
}

TEST_F(ServiceHttpTest, HandOffSignsTheWindowInOnce) {
  const httplib::Headers bearer = {{"Authorization", "Bearer " + access_token()}};
  // Only the challenge is sent when asking for a code; the verifier follows when the code is
  // spent, which ties the two requests together.
  const std::string body = json{{"code_challenge", rfc_challenge}, {"code_challenge_method", "S256"}}.dump();
  const auto issued = site->Post("/v1/oauth/handoff", bearer, body, "application/json");
  ASSERT_EQ(issued->status, 200) << issued->body;
  const std::string code = json::parse(issued->body)["code"];

  const FormFields form = {{"code", code}, {"code_verifier", rfc_verifier}, {"return_to", "/collection"}};
  // This request has no bearer header: the code and its verifier alone start the browser session.
  const auto signed_in = post_form("/auth/handoff", form);
  ASSERT_EQ(signed_in->status, 303);
  EXPECT_EQ(signed_in->get_header_value("Location"), "/collection");
  const std::string cookie = session_from(signed_in);
  // The cookie is passed by hand, and the page text then shows that the session it names is known
  // to the server.
  const auto page = site->Get("/collection", {{"Cookie", cookie}});
  EXPECT_NE(page->body.find("Your collection"), std::string::npos);

  // The identical form fails the second time, because the first use spent the code.
  EXPECT_EQ(post_form("/auth/handoff", form)->status, 400);
  // The last two checks separate the refusals: no bearer token gives 401, while a good token with
  // an incomplete challenge gives 400.
  EXPECT_EQ(site->Post("/v1/oauth/handoff", body, "application/json")->status, 401);
  EXPECT_EQ(site->Post("/v1/oauth/handoff", bearer, R"({"code_challenge":"x"})", "application/json")->status, 400);
}

TEST_F(ServiceHttpTest, HandOffReturnsOnlyToThisSite) {
  const httplib::Headers bearer = {{"Authorization", "Bearer " + access_token()}};
  const std::string body = json{{"code_challenge", rfc_challenge}, {"code_challenge_method", "S256"}}.dump();
  const std::string code = json::parse(site->Post("/v1/oauth/handoff", bearer, body, "application/json")->body)["code"];
  const auto result =
      post_form("/auth/handoff", {{"code", code}, {"code_verifier", rfc_verifier}, {"return_to", "//evil.example/"}});
  ASSERT_EQ(result->status, 303);
  EXPECT_EQ(result->get_header_value("Location"), "/");
}

TEST_F(ServiceHttpTest, PasswordSignInAndSignOut) {
  const auto wrong = post_form("/signin", {{"email", "dev@zenvaro.test"}, {"password", "nope"}});
  EXPECT_EQ(wrong->status, 401);
  // The apostrophe appears as an entity because the page escapes its text, so a search for the
  // plain message would find nothing.
  EXPECT_NE(wrong->body.find("don&#39;t match"), std::string::npos);

  // The mixed-case address checks that email case is ignored; the account page below shows it in
  // lower case.
  const auto ok = post_form(
      "/signin", {{"email", "Dev@Zenvaro.test"}, {"password", "zenvaro-dev"}, {"return_to", "/collection/alerts"}});
  ASSERT_EQ(ok->status, 303);
  EXPECT_EQ(ok->get_header_value("Location"), "/collection/alerts");
  const std::string cookie = session_from(ok);
  EXPECT_NE(site->Get("/account", {{"Cookie", cookie}})->body.find("Signed in as dev@zenvaro.test"),
            std::string::npos);
  // The self-check may find the window signed in; the form must still be there.
  EXPECT_NE(site->Get("/signin", {{"Cookie", cookie}})->body.find("type=\"password\""), std::string::npos);

  const auto out = site->Get("/auth/logout", {{"Cookie", cookie}});
  ASSERT_EQ(out->status, 303);
  // Max-Age=0 tells the browser to drop the cookie at once.
  EXPECT_NE(out->get_header_value("Set-Cookie").find("Max-Age=0"), std::string::npos);
  // Sends the old cookie again on purpose. It must no longer work, which shows that the session
  // ended on the server and not only in the browser.
  EXPECT_EQ(site->Get("/account", {{"Cookie", cookie}})->body.find("Signed in as"), std::string::npos);

  ASSERT_EQ(live.control_call("POST", "/settings", R"({"email_signin":false})").status, 200);
  // The credentials are right this time, so the 403 can only come from the switch.
  EXPECT_EQ(post_form("/signin", {{"email", "dev@zenvaro.test"}, {"password", "zenvaro-dev"}})->status, 403);
}

TEST_F(ServiceHttpTest, SignInPageFollowsTheProviderSwitches) {
  struct Row {
    bool email;
    bool web;
  };
  // All four combinations run, so a switch that also affected the other's part of the page would
  // show up.
  for (const Row row : {Row{true, true}, Row{false, true}, Row{true, false}, Row{false, false}}) {
    ASSERT_EQ(live.control_call("POST", "/settings", json{{"email_signin", row.email}, {"web_providers", row.web}}.dump())
                  .status,
              200);
    const std::string page = site->Get("/signin?return_to=%2Fcollection")->body;
    EXPECT_EQ(page.find("type=\"password\"") != std::string::npos, row.email);
    EXPECT_EQ(page.find("type=\"email\"") != std::string::npos, row.email);
    // The return path is percent-encoded for the query, and the ampersand is escaped for the HTML
    // attribute, so both forms appear in the expected text.
    EXPECT_EQ(page.find("href=\"/auth/login?provider=apple&amp;return_to=%2Fcollection\"") != std::string::npos,
              row.web);
    EXPECT_EQ(page.find("provider=google") != std::string::npos, row.web);
    // The extra parentheses are needed: the macro would otherwise split its arguments at the
    // commas inside the braces.
    EXPECT_EQ(json::parse(site->Get("/v1/auth/providers")->body), (json{{"email", row.email}, {"web", row.web}}));
  }
}

TEST_F(ServiceHttpTest, EveryPageIsADarkZenvaroPage) {
  // The list includes an unknown path and an unknown card, so error pages must have the same look
  // as ordinary ones.
  for (const char* path : {"/", "/search?q=drake", "/sets", "/cards/at-7", "/collection", "/collection/watchlist",
                           "/collection/alerts", "/account", "/about", "/privacy", "/terms", "/signin",
                           "/auth/login?provider=google&return_to=%2F", "/no-such-page", "/cards/none"}) {
    const auto result = site->Get(path);
    // Checks that an answer arrived at all. Without it, a failed connection would crash on the
    // next line instead of naming the path.
    ASSERT_TRUE(result) << path;
    EXPECT_EQ(result->get_header_value("Content-Type"), "text/html; charset=utf-8") << path;
    const auto title_at = result->body.find("<title>");
    const auto title_end = result->body.find("</title>");
    ASSERT_NE(title_at, std::string::npos) << path;
    // Searches only between the title tags, since the name elsewhere in the page would prove
    // nothing about the title.
    EXPECT_NE(result->body.substr(title_at, title_end - title_at).find("Zenvaro"), std::string::npos) << path;
    EXPECT_NE(result->body.find("#05070f"), std::string::npos) << path;
  }
  EXPECT_EQ(site->Get("/no-such-page")->status, 404);
  EXPECT_EQ(site->Get("/search?q=drake")->body.find("Ember Drake") != std::string::npos, true);
  const auto missing_api = site->Get("/v1/nothing");
  EXPECT_EQ(missing_api->status, 404);
  // Under /v1/ an unknown path gets a JSON error instead of the HTML page.
  EXPECT_EQ(json::parse(missing_api->body)["error"], "not_found");
}

TEST_F(ServiceHttpTest, ThePageScriptEndsEveryPageUntilReset) {
  // Must not contain "</", which the settings refuse.
  const std::string script = "document.title+='!'";
  ASSERT_EQ(live.control_call("POST", "/settings", json{{"page_script", script}}.dump()).status, 200);
  for (const char* path : {"/", "/sets", "/cards/at-7", "/collection", "/signin", "/no-such-page"}) {
    const auto result = site->Get(path);
    ASSERT_TRUE(result) << path;
    // The exact ending shows that the script is the last element of the body, and that error and
    // sign-in pages carry it too.
    EXPECT_TRUE(result->body.ends_with("<script>" + script + "</script></body></html>")) << path;
  }
  ASSERT_EQ(live.control_call("POST", "/reset").status, 200);
  // This page has no script of its own, so finding none means that the reset emptied the setting.
  EXPECT_EQ(site->Get("/sets")->body.find("<script>"), std::string::npos);
}

TEST_F(ServiceHttpTest, HealthAnswersAndOtherHostsAreRefused) {
  EXPECT_EQ(site->Get("/health")->status, 200);
  EXPECT_EQ(site->Get("/health", {{"Host", "www.zenvaro.test"}})->status, 200);
  // The port is cut off before the comparison, so "zenvaro.test:443" counts as the service's own
  // host.
  EXPECT_EQ(site->Get("/health", {{"Host", "zenvaro.test:443"}})->status, 200);
  EXPECT_EQ(site->Get("/health", {{"Host", "other.example"}})->status, 421);
}

TEST_F(ServiceHttpTest, FaultsAnswerInsteadOfTheRouteUntilUsedUpOrCleared) {
  // With times set to 1, the first request uses the fault up and the second reaches the real
  // route.
  ASSERT_EQ(live.control_call("POST", "/faults", R"({"path":"/health","status":500,"body":"boom","times":1})").status,
            200);
  const auto faulted = site->Get("/health");
  EXPECT_EQ(faulted->status, 500);
  EXPECT_EQ(faulted->body, "boom");
  EXPECT_EQ(site->Get("/health")->status, 200);

  // An empty body stays empty: the client must cope with a bare 401.
  ASSERT_EQ(live.control_call("POST", "/faults", R"({"path":"/v1/me/alerts","status":401})").status, 200);
  for (int i = 0; i < 2; ++i) {
    const auto bare = site->Get("/v1/me/alerts");
    EXPECT_EQ(bare->status, 401);
    EXPECT_TRUE(bare->body.empty()) << bare->body;
  }
  ASSERT_EQ(live.control_call("DELETE", "/faults").status, 200);
  // The route also answers 401, but with a JSON error, and that body tells its answer from the
  // fault's empty one.
  EXPECT_EQ(json::parse(site->Get("/v1/me/alerts")->body)["error"], "invalid_token");
}

TEST_F(ServiceHttpTest, ADelayFaultHoldsTheAnswerBack) {
  // The fault has a delay but no status, so the route still gives its own 200 after the wait.
  ASSERT_EQ(live.control_call("POST", "/faults", R"({"path":"/health","delay_ms":300,"times":1})").status, 200);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(site->Get("/health")->status, 200);
  // Only a lower limit is checked, as a busy machine may take longer. The steady clock keeps
  // changes of the system time out of the result.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
}

TEST_F(ServiceHttpTest, DownAnswers503AndResetBringsEverythingBack) {
  ASSERT_EQ(live.control_call("POST", "/down", R"({"mode":"503"})").status, 200);
  const auto down = site->Get("/health");
  EXPECT_EQ(down->status, 503);
  EXPECT_EQ(down->get_header_value("Retry-After"), "30");
  // Control calls keep working while the site answers 503; otherwise nothing could bring it back
  // up.
  ASSERT_EQ(live.control_call("POST", "/settings", R"({"email_signin":false})").status, 200);
  ASSERT_EQ(live.control_call("POST", "/alerts", R"({"id":"a1"})").status, 200);

  ASSERT_EQ(live.control_call("POST", "/reset").status, 200);
  EXPECT_EQ(site->Get("/health")->status, 200);
  // The reset must undo each change made above: the switch, the alert and the down mode.
  EXPECT_EQ(live.control_call("GET", "/settings").body["email_signin"], true);
  EXPECT_TRUE(live.control_call("GET", "/alerts").body.empty());
  EXPECT_EQ(live.control_call("GET", "/down").body["mode"], "up");
}

TEST_F(ServiceHttpTest, RefusingClosesTheListenerUntilUp) {
  ASSERT_EQ(live.control_call("POST", "/down", R"({"mode":"refuse"})").status, 200);
  // The result itself is false because no answer arrives, unlike the 503 mode, where a response
  // does. Each step asks for its own client instead of reusing the fixture's.
  EXPECT_FALSE(live.site()->Get("/health"));
  ASSERT_EQ(live.control_call("POST", "/up").status, 200);
  EXPECT_EQ(live.site()->Get("/health")->status, 200);
}

TEST_F(ServiceHttpTest, TheLogShowsWhatTheClientSent) {
  const std::string token = access_token();
  // The query holds an encoded space, so the test can tell whether the log keeps the text as sent
  // or a decoded form.
  ASSERT_TRUE(site->Get("/v1/me/alerts?x=1%202",
                        {{"Authorization", "Bearer " + token}, {"User-Agent", "ZenvaroWindows/1.0.0 (test)"}}));
  ASSERT_TRUE(post_form("/oauth/revoke", {{"token", "t t"}, {"client_id", "zenvaro-windows"}}));

  // The filter leaves out the revoke request, so exactly one entry is expected.
  const json alerts = live.control_call("GET", "/log?path=%2Fv1%2Fme%2Falerts").body;
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]["method"], "GET");
  EXPECT_EQ(alerts[0]["query"], "x=1%202");
  // Header names are looked up in lower case, although the client sent them capitalised.
  EXPECT_EQ(alerts[0]["headers"]["authorization"], "Bearer " + token);
  EXPECT_EQ(alerts[0]["headers"]["user-agent"], "ZenvaroWindows/1.0.0 (test)");
  const json revoke = live.control_call("GET", "/log?path=%2Foauth%2Frevoke").body;
  ASSERT_EQ(revoke.size(), 1u);
  // The body is logged as it was sent, with the space in "t t" still written as a plus sign.
  EXPECT_EQ(revoke[0]["body"], "token=t+t&client_id=zenvaro-windows");

  ASSERT_EQ(live.control_call("DELETE", "/log").status, 200);
  // Still empty although control calls have just been made, so those don't enter the log.
  EXPECT_TRUE(live.control_call("GET", "/log").body.empty());
}

TEST_F(ServiceHttpTest, BadControlInputGets400WithTheReason) {
  // Each case holds a method, a path, a body and a part of the expected message, so the rest of
  // the wording can change without breaking the test.
  const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
      {"POST", "/settings", "{not json", "the body is not valid JSON"},
      {"POST", "/settings", R"({"colour":"red"})", "unknown setting colour"},
      {"POST", "/faults", R"([{"path":"/a","status":500},{"status":500}])", "a fault needs a path"},
      {"POST", "/down", R"({"mode":"off"})", "mode must be"},
      {"POST", "/down", R"([1])", "must be a JSON object"},
      {"POST", "/alerts", R"({"id":1})", "non-empty text id"},
      {"POST", "/alerts/fire", R"({"id":"none"})", "no alert with id none"},
      {"DELETE", "/alerts?id=none", "", "no alert with id none"},
      {"POST", "/release", R"({"notes":"x"})", "needs a version"},
  };
  for (const auto& [method, path, body, reason] : cases) {
    const auto answer = live.control_call(method, path, body);
    EXPECT_EQ(answer.status, 400) << path << " " << body;
    // Stops here if the answer isn't an object, since the lookup of "error" below relies on one.
    ASSERT_TRUE(answer.body.is_object()) << path;
    EXPECT_NE(answer.body["error"].get<std::string>().find(reason), std::string::npos) << answer.body;
  }
  // A batch with one bad fault adds none of them.
  EXPECT_TRUE(live.control_call("GET", "/faults").body.empty());
  EXPECT_EQ(live.control_call("GET", "/nothing").status, 404);
}

TEST_F(ServiceHttpTest, ManifestIsNoContentUntilAReleaseIsPublished) {
  // Having no release is a normal state, answered with 204 and not with an error.
  EXPECT_EQ(site->Get("/download/windows/latest.json")->status, 204);
  const auto published = live.control_call(
      "POST", "/release", R"({"version":"1.1.0","notes":"Faster start.","signature":"c2ln","installer_size":64})");
  ASSERT_EQ(published.status, 200) << published.body;

  const auto manifest = site->Get("/download/windows/latest.json");
  ASSERT_EQ(manifest->status, 200);
  const json body = json::parse(manifest->body);
  EXPECT_EQ(body["version"], "1.1.0");
  EXPECT_EQ(body["notes"], "Faster start.");
  EXPECT_TRUE(body["pub_date"].is_string());
  const json entry = body["platforms"]["windows-x86_64-nsis"];
  // Both platform names must lead to the same entry, so the checks below hold for either.
  EXPECT_EQ(entry, body["platforms"]["windows-x86_64"]);
  EXPECT_EQ(entry["signature"], "c2ln");
  const std::string url = entry["url"];
  ASSERT_EQ(url, "https://zenvaro.test/download/windows/Zenvaro_1.1.0_x64-setup.exe");

  // Cuts the scheme and host off the URL, so the download goes to the loopback server that the
  // client is connected to.
  const auto installer = site->Get(url.substr(std::string("https://zenvaro.test").size()));
  ASSERT_EQ(installer->status, 200);
  EXPECT_EQ(installer->body.size(), 64u);
  // Windows executables start with these two bytes.
  EXPECT_TRUE(installer->body.starts_with("MZ"));
  // Only the published version's file exists; another version number in the same pattern gets 404.
  EXPECT_EQ(site->Get("/download/windows/Zenvaro_1.0.0_x64-setup.exe")->status, 404);

  ASSERT_EQ(live.control_call("DELETE", "/release").status, 200);
  EXPECT_EQ(site->Get("/download/windows/latest.json")->status, 204);
}

TEST_F(ServiceHttpTest, SigningWithoutAKeyIsRefused) {
  // Without a signature in the request the service would have to sign by itself, and this fixture
  // gives it no key. The message must name the option that supplies one.
  const auto answer = live.control_call("POST", "/release", R"({"version":"1.1.0"})");
  EXPECT_EQ(answer.status, 400);
  EXPECT_NE(answer.body["error"].get<std::string>().find("--minisign-key"), std::string::npos);
}

}  // namespace
}  // namespace zenvaro::devservice
