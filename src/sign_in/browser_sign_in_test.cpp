/*
 * Drives whole sign-ins against a fake service, a recording shell and an in-memory keyring. A test
 * starts a run, pumps the main-thread work until the authorization address has been opened, reads
 * the port and state out of that address, and then plays the browser with a real TCP request to
 * the loopback listener. Once the run has finished, the test checks what reached the service, the
 * keyring, the window and the message boxes. The cases cover success, failures at each stage,
 * replacement by a second run, sign-out, stray exceptions and stopping in the middle of a wait.
 */
#include "sign_in/browser_sign_in.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include "config/config.hpp"
#include "config/testing/service_origin.hpp"
#include "sign_in/testing/sign_in_fixture.hpp"
#include "sign_in/window_handoff.hpp"
#include "support/encoding/tokens.hpp"

namespace zenvaro::sign_in {
namespace {

using session::ApiError;
using session::HttpAnswer;
using session::TransportFailure;
using url::first_form_value;

const std::string host(config::service_host);
using config::testing::origin;
const std::string token_pair = R"({"access_token":"a-new","refresh_token":"r-new","expires_in":3600,"user_id":"usr_dev"})";
// Repeats the prefix that browser_sign_in.cpp keeps private to itself, so a change to the wording
// there has to be made here too.
const std::string failure = "Signing in didn't finish: ";
const std::string handoff_unavailable =
    "You're signed in for Zenvaro's desktop features (price-alert notifications). Signing this window in with "
    "Apple or Google needs a " + host + " update that isn't live yet. Until then, sign in here with your email "
    "address and password.";
// The key of the refresh token in the keyring's map; tests look it up to see which token was
// stored, or that it is gone.
const std::pair<std::string, std::string> credential{"oauth-refresh-token.app.zenvaro.desktop", "oauth-refresh-token"};

struct Query {
  std::string endpoint;  // the address before "?"
  url::FormPairs pairs;
};

Query split(const std::string& address) {
  const auto mark = address.find('?');
  return {address.substr(0, mark), url::parse_form(mark == std::string::npos ? "" : address.substr(mark + 1))};
}

struct BrowserSignInTest : testing::SessionOverFakeService {
  BrowserSignInTest() {
    // The window starts on a page of the service, so a hand-off script can run at once instead of
    // waiting for a navigation.
    open_window(origin + "/cards/at-7");
    // A 400 is the normal reply to a probe without parameters and still counts as finding the
    // endpoint. Together with the two answers below it makes the default service one where a
    // sign-in succeeds; tests override single routes.
    service.set("GET /oauth/authorize", HttpAnswer{400, R"({"error":"invalid_request"})"});
    service.set("POST /oauth/token", HttpAnswer{200, token_pair});
    service.set("POST /v1/oauth/handoff", HttpAnswer{200, R"({"code":"abcdefghijklmnopqrst","expires_in":60})"});
  }

  std::future<void> sign_in(std::optional<std::string> provider = std::nullopt, std::string return_to = "/",
                            std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    // Calls run directly instead of start, which gives the test a future to finish and lets it
    // shorten the wait for the browser.
    return start(browser.run(std::move(provider), std::move(return_to), limit));
  }

  // The authorization address the run opened in the browser.
  Query opened(std::size_t runs = 1) {
    EXPECT_TRUE(pump_until([&] { return shell.opened_externally.size() >= runs; }));
    // The count is of all addresses opened since the test began, so opened(2) returns the second
    // one. If it does not appear in time the expectation above fails and an empty query is
    // returned, which avoids reading past the end of the list.
    return shell.opened_externally.size() >= runs ? split(shell.opened_externally[runs - 1]) : Query{};
  }

  static std::uint16_t port_of(const Query& query) {
    const auto redirect = url::parse(first_form_value(query.pairs, "redirect_uri").value_or(""));
    // A missing or unreadable redirect address, or one without a port, gives 0.
    return redirect && redirect->port() ? *redirect->port() : 0;
  }

  // Plays the browser coming back: a GET of the callback path with `query`;
  // the listener's answer, or nothing when the connection was refused.
  static std::optional<std::string> call_back(std::uint16_t port, const std::string& query) {
    // These calls block the calling thread, so the listener has to be served by another one; the
    // private io_context is never run, as synchronous calls do not need it.
    net::io_context io;
    net::ip::tcp::socket socket(io);
    boost::system::error_code error;
    socket.connect({net::ip::make_address("127.0.0.1"), port}, error);
    if (error) return std::nullopt;
    const std::string request = "GET /oauth/callback?" + query + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    net::write(socket, net::buffer(request));
    std::string answer;
    // Reads until the listener closes the connection, which the Connection: close header asks for.
    // The end of the stream arrives as an error, so it is taken into the variable and ignored; the
    // overload without one would throw.
    net::read(socket, net::dynamic_buffer(answer), error);
    return answer;
  }

  std::optional<std::string> call_back(const Query& opened, const std::string& query) {
    // Adds the state from the opened address, as the real browser would bring it back: "code=c" is
    // sent as "code=c&state=" and the run's own value.
    return call_back(port_of(opened), query + "&state=" + first_form_value(opened.pairs, "state").value_or(""));
  }

  void complete_with_code(std::future<void>& run, const Query& authorization) {
    const auto answer = call_back(authorization, "code=the-code");
    // A failed assertion here leaves only this helper, not the test that called it, and the run is
    // then not finished.
    ASSERT_TRUE(answer);
    EXPECT_NE(answer->find("Signed in to Zenvaro"), std::string::npos) << *answer;
    finish(run);
  }
};

TEST_F(BrowserSignInTest, SignsInThroughTheBrowserAndHandsTheWindowOver) {
  // Provider and return path are both set, so the test can follow them to the two ends of the
  // flow: the provider into the authorization address, the path into the form posted in the
  // window.
  auto run = sign_in("apple", "/collection");
  const Query authorization = opened();
  EXPECT_EQ(authorization.endpoint, origin + "/oauth/authorize");
  std::vector<std::string> names;
  for (const auto& [name, value] : authorization.pairs) names.push_back(name);
  // Comparing the whole list fixes the order too, and an extra or missing parameter fails it.
  EXPECT_EQ(names, (std::vector<std::string>{"client_id", "response_type", "redirect_uri", "code_challenge",
                                             "code_challenge_method", "state", "provider"}));
  const std::string redirect_uri = "http://127.0.0.1:" + std::to_string(port_of(authorization)) + "/oauth/callback";
  // The parsed pairs are already decoded, so the escaping of the redirect address has to be
  // checked on the raw text.
  EXPECT_NE(shell.opened_externally[0].find("redirect_uri=http%3A%2F%2F127.0.0.1%3A"), std::string::npos);
  EXPECT_EQ(first_form_value(authorization.pairs, "client_id"), "zenvaro-windows");
  EXPECT_EQ(first_form_value(authorization.pairs, "response_type"), "code");
  EXPECT_EQ(first_form_value(authorization.pairs, "redirect_uri"), redirect_uri);
  EXPECT_EQ(first_form_value(authorization.pairs, "code_challenge_method"), "S256");
  EXPECT_EQ(first_form_value(authorization.pairs, "provider"), "apple");
  // 24 random bytes are 192 bits, and at 6 bits a character that makes 32 characters.
  EXPECT_EQ(first_form_value(authorization.pairs, "state").value_or("").size(), 32u);
  const std::string challenge = first_form_value(authorization.pairs, "code_challenge").value_or("");
  // An S256 challenge is a SHA-256 digest: 256 bits at 6 bits a character need 43 characters
  // without padding.
  EXPECT_EQ(challenge.size(), 43u);
  // The title is queued only after the browser has opened, so having seen the address does not yet
  // mean the title is set.
  EXPECT_TRUE(pump_until([&] { return shell.title == signing_in_title; }));

  complete_with_code(run, authorization);
  const auto exchange = service.last("POST /oauth/token");
  ASSERT_TRUE(exchange);
  const url::FormPairs fields = url::parse_form(exchange->body);
  // An assertion, not an expectation, because the lines below index up to field 4.
  ASSERT_EQ(fields.size(), 5u);
  EXPECT_EQ(fields[0], (std::pair<std::string, std::string>{"grant_type", "authorization_code"}));
  EXPECT_EQ(fields[1], (std::pair<std::string, std::string>{"client_id", "zenvaro-windows"}));
  EXPECT_EQ(fields[2], (std::pair<std::string, std::string>{"code", "the-code"}));
  EXPECT_EQ(fields[3], (std::pair<std::string, std::string>{"redirect_uri", redirect_uri}));
  EXPECT_EQ(fields[4].first, "code_verifier");
  // Hashing the verifier that was sent must give the challenge seen earlier in the address, which
  // shows that both came from the same run.
  EXPECT_EQ(encoding::pkce_challenge(fields[4].second), challenge);

  EXPECT_TRUE(session.signed_in());
  // The token may be written on the keyring's own thread, so the test waits for it instead of
  // reading the map directly.
  EXPECT_TRUE(keyring.await_credentials([](const auto& stored) { return stored.contains(credential) && stored.at(credential) == "r-new"; }));
  EXPECT_EQ(announcements(), std::vector<bool>{true}) << "the session announced the sign-in once";
  EXPECT_EQ(shell.focus_calls, 1);
  const auto handoff = service.last("POST /v1/oauth/handoff");
  ASSERT_TRUE(handoff);
  // The hand-off must already use the access token just received from the exchange.
  EXPECT_NE(std::find(handoff->headers.begin(), handoff->headers.end(), "Authorization: Bearer a-new"),
            handoff->headers.end());
  ASSERT_EQ(shell.scripts.size(), 1u) << "the window shows the service, so the form is posted at once";
  EXPECT_NE(shell.scripts[0].find(R"({"code":"abcdefghijklmnopqrst","code_verifier":")"), std::string::npos);
  EXPECT_NE(shell.scripts[0].find(R"(","return_to":"/collection"})"), std::string::npos);
  EXPECT_EQ(shell.cookie_reads, (std::vector<std::string>{origin + "/"}));
  EXPECT_EQ(shell.title, "Zenvaro");
  EXPECT_TRUE(shell.messages.empty());
}

TEST_F(BrowserSignInTest, AWindowSignedInAlreadyGetsNoHandoff) {
  // With these cookie names the hand-off is skipped, whereas the test above, where the window
  // holds no cookies, gets one. The desktop session is signed in either way.
  shell.cookies = std::vector<std::string>{"other", "zv_rt"};
  auto run = sign_in();
  complete_with_code(run, opened());
  EXPECT_TRUE(session.signed_in());
  EXPECT_FALSE(service.last("POST /v1/oauth/handoff"));
  EXPECT_TRUE(shell.scripts.empty());
  EXPECT_TRUE(shell.messages.empty());
}

TEST_F(BrowserSignInTest, TheEndpointFoundIsKeptAndTwo404sAreProbedAgain) {
  // A limit of 1 ms makes each run give up on the browser almost at once, after it has probed and
  // opened the address, which is all this test looks at.
  auto first = sign_in(std::nullopt, "/", std::chrono::milliseconds(1));
  finish(first);
  auto second = sign_in(std::nullopt, "/", std::chrono::milliseconds(1));
  finish(second);
  // Two runs but one request: the second took the endpoint from the cache.
  EXPECT_EQ(service.requests(), (std::vector<std::string>{"GET /oauth/authorize"})) << "a 400 still names the endpoint";

  // Emptying the cache forces a new probe. Two 404s leave it empty, so both runs of the loop ask
  // both paths: one earlier request plus two times two makes the five expected below.
  browser.endpoint_cache().endpoint.reset();
  service.set("GET /oauth/authorize", HttpAnswer{404, "{}"});
  service.set("GET /v1/oauth/authorize", HttpAnswer{404, "{}"});
  for (int i = 0; i < 2; ++i) {
    auto run = sign_in(std::nullopt, "/", std::chrono::milliseconds(1));
    finish(run);
  }
  // With neither path found, the run still opens the browser, at the first path.
  EXPECT_EQ(split(shell.opened_externally.back()).endpoint, origin + "/oauth/authorize");
  EXPECT_EQ(service.requests(), (std::vector<std::string>{"GET /oauth/authorize", "GET /oauth/authorize",
                                                          "GET /v1/oauth/authorize", "GET /oauth/authorize",
                                                          "GET /v1/oauth/authorize"}));

  browser.endpoint_cache().endpoint.reset();
  // The first path still answers 404, so the probe moves on to the second, and this time the find
  // is kept.
  service.set("GET /v1/oauth/authorize", HttpAnswer{200, "<html>"});
  auto found = sign_in(std::nullopt, "/", std::chrono::milliseconds(1));
  finish(found);
  EXPECT_EQ(split(shell.opened_externally.back()).endpoint, origin + "/v1/oauth/authorize");
  EXPECT_EQ(browser.endpoint_cache().endpoint, origin + "/v1/oauth/authorize");

  browser.endpoint_cache().endpoint.reset();
  service.set("GET /oauth/authorize", ApiError::unreachable("error sending request"));
  auto unreachable = sign_in(std::nullopt, "/", std::chrono::milliseconds(1));
  finish(unreachable);
  // The second path is not tried after a failed connection. The browser is sent to the first path,
  // and the cache stays empty so that a later run probes again.
  EXPECT_EQ(service.requests().back(), "GET /oauth/authorize") << "a failed probe ends the probing";
  EXPECT_EQ(split(shell.opened_externally.back()).endpoint, origin + "/oauth/authorize");
  EXPECT_FALSE(browser.endpoint_cache().endpoint);
}

// One failing sign-in per row: what the browser brings back, or what the
// service answers afterwards, and the dialog that follows.
struct FailureCase {
  const char* name;
  std::optional<std::string> callback;  // nothing: the browser never comes back
  // Replaces the answer of one route for this row; empty when the run fails before or at the
  // callback.
  std::optional<std::pair<std::string, session::ApiResult<HttpAnswer>>> answer;
  // Empty means that no box at all may appear.
  std::optional<std::string> dialog;
  // True for the hand-off rows, since the tokens are installed before the hand-off is tried.
  bool signed_in_after;
};

TEST_F(BrowserSignInTest, EachFailureEndsInItsDialog) {
  // The rows follow the order of the flow: first the callback, then the exchange, then the
  // hand-off. Texts from the first two stages carry the prefix, while those from the hand-off
  // stand alone, because by then the sign-in itself has succeeded.
  const std::vector<FailureCase> cases = {
      {"access denied", "error=access_denied&error_description=No+thanks", {}, {}, false},
      {"refused, described", "error=server_error&error_description=Try+again+later", {}, failure + "Try again later",
       false},
      {"refused, bare", "error=temporarily_unavailable", {}, failure + "temporarily_unavailable", false},
      {"incomplete callback", "code=", {}, failure + "invalid_request", false},
      {"no callback in time", {}, {}, failure + "the browser did not come back in time", false},
      {"exchange refused",
       "code=c",
       {{"POST /oauth/token", HttpAnswer{400, R"({"error":"invalid_grant"})"}}},
       failure + "Your Zenvaro sign-in has ended. Please sign in again.",
       false},
      {"exchange answer unreadable", "code=c", {{"POST /oauth/token", HttpAnswer{200, R"({"access_token":"a"})"}}},
       failure + "Zenvaro can't be reached right now (error decoding response body).", false},
      {"hand-off 404", "code=c", {{"POST /v1/oauth/handoff", HttpAnswer{404, "{}"}}}, handoff_unavailable, true},
      {"hand-off 405", "code=c", {{"POST /v1/oauth/handoff", HttpAnswer{405, ""}}}, handoff_unavailable, true},
      {"hand-off 401",
       "code=c",
       {{"POST /v1/oauth/handoff", HttpAnswer{401, R"({"error":"invalid_token"})"}}},
       "Your Zenvaro sign-in has ended. Please sign in again.",
       true},
      {"hand-off 500", "code=c", {{"POST /v1/oauth/handoff", HttpAnswer{500, R"({"error":"oops"})"}}},
       host + " answered 500 (oops).", true},
      {"hand-off unsent", "code=c", {{"POST /v1/oauth/handoff", ApiError::unreachable("error sending request")}},
       "Zenvaro can't be reached right now (error sending request).", true},
      {"hand-off without code", "code=c", {{"POST /v1/oauth/handoff", HttpAnswer{200, R"({"expires_in":60})"}}},
       "Zenvaro can't be reached right now (error decoding response body).", true},
      {"hand-off code with a slash", "code=c", {{"POST /v1/oauth/handoff", HttpAnswer{200, R"({"code":"ab/cd"})"}}},
       host + " sent an unexpected sign-in code.", true},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.answer) service.set(c.answer->first, c.answer->second);
    // All rows share one fixture, so what the last row recorded has to go before this one is
    // judged.
    shell.messages.clear();
    shell.scripts.clear();
    // Only the row without a callback is meant to run out of time, so it waits just 50 ms; the
    // others get 30 seconds so that the limit cannot decide their result.
    auto run = sign_in(std::nullopt, "/", c.callback ? std::chrono::milliseconds(30000) : std::chrono::milliseconds(50));
    // The opened addresses are not cleared between rows, and each row adds one: after three rows
    // the size is 3 and this waits for the fourth.
    const Query authorization = opened(shell.opened_externally.size() + 1);
    if (c.callback) {
      ASSERT_TRUE(call_back(authorization, *c.callback));
    }
    finish(run);
    // Comparing the whole list also catches a second box for the same failure.
    EXPECT_EQ(message_texts(), c.dialog ? std::vector<std::string>{*c.dialog} : std::vector<std::string>{});
    for (const auto& message : shell.messages) {
      EXPECT_EQ(message.box.title, "Sign in to Zenvaro");
      EXPECT_EQ(message.box.kind, shell::MessageBox::Kind::warning);
      EXPECT_TRUE(message.box.buttons.empty());
    }
    EXPECT_EQ(session.signed_in(), c.signed_in_after);
    EXPECT_TRUE(shell.scripts.empty());
    EXPECT_EQ(shell.title, "Zenvaro");
    // Back to the service that works, signed out, for the next row.
    service.set("POST /oauth/token", HttpAnswer{200, token_pair});
    service.set("POST /v1/oauth/handoff", HttpAnswer{200, R"({"code":"abcdefghijklmnopqrst"})"});
    auto signed_out = start(session.sign_out());
    finish(signed_out);
  }
}

TEST_F(BrowserSignInTest, AFailedExchangeLeavesTheSessionAsItWas) {
  // Puts an older session in place, without a browser, for the failed sign-in to leave untouched.
  auto installed = start(session.install_tokens(session::TokenPair{"a-old", "r-old", 3600}));
  finish(installed);
  service.set("POST /oauth/token", HttpAnswer{400, R"({"error":"invalid_grant"})"});
  auto run = sign_in();
  ASSERT_TRUE(call_back(opened(), "code=c"));
  finish(run);
  EXPECT_TRUE(session.signed_in());
  // The exchange fails before install_tokens is reached, so the older refresh token must still be
  // the one stored.
  EXPECT_TRUE(keyring.await_credentials([](const auto& stored) { return stored.contains(credential) && stored.at(credential) == "r-old"; }));
  EXPECT_EQ(announcements(), std::vector<bool>{true}) << "only the first sign-in was announced";
}

TEST_F(BrowserSignInTest, ABrowserThatCannotBeOpenedEndsTheRun) {
  // The shell now refuses to open the address, so the run ends before it waits for a callback and
  // needs none to finish.
  shell.can_open_externally = false;
  auto run = sign_in();
  finish(run);
  ASSERT_EQ(shell.messages.size(), 1u);
  EXPECT_TRUE(shell.messages[0].box.text.starts_with(failure)) << shell.messages[0].box.text;
  // The reason after the prefix is not pinned to a wording, but there must be one.
  EXPECT_GT(shell.messages[0].box.text.size(), failure.size());
  EXPECT_EQ(shell.title, "Zenvaro");
}

TEST_F(BrowserSignInTest, ASecondSignInEndsTheFirstQuietly) {
  auto first = sign_in();
  const Query first_authorization = opened(1);
  // Starting the second run fires the first one's cancel signal while it waits for its browser.
  auto second = sign_in();
  const Query second_authorization = opened(2);
  // Returns although the first browser never came back and its limit is 30 seconds: the
  // cancellation ended the wait.
  finish(first);
  EXPECT_TRUE(shell.messages.empty());
  EXPECT_FALSE(call_back(first_authorization, "code=c")) << "the first run's port is closed";
  // Each run makes its own state, so a late answer meant for the first would not match the second.
  EXPECT_NE(first_form_value(first_authorization.pairs, "state"), first_form_value(second_authorization.pairs, "state"));
  complete_with_code(second, second_authorization);
  EXPECT_TRUE(session.signed_in());
  EXPECT_TRUE(shell.messages.empty());
}

TEST_F(BrowserSignInTest, SigningOutPostsTheLogoutFormOnTheServiceFirst) {
  auto installed = start(session.install_tokens(session::TokenPair{"a", "r", 3600}));
  finish(installed);
  // The window is on another site, where the service's logout form cannot be posted, so the
  // service's page has to be loaded first.
  shell.address = "https://market.example.com/x";
  auto run = start(browser.sign_out_window());
  // The run finishes before that page has loaded, as the desktop sign-out does not wait for the
  // form.
  finish(run);
  EXPECT_EQ(shell.navigations.back(), origin + "/");
  EXPECT_TRUE(shell.scripts.empty()) << "the form waits for the service's page";
  // The recording shell only notes navigations, so the test reports the loaded page itself, and
  // that releases the waiting form.
  site.page_loaded(origin + "/");
  ASSERT_EQ(shell.scripts.size(), 1u);
  EXPECT_NE(shell.scripts[0].find(R"(f.action="/auth/logout")"), std::string::npos);
  // The logout form is posted without fields.
  EXPECT_NE(shell.scripts[0].find("Object.entries({})"), std::string::npos);
  EXPECT_FALSE(session.signed_in());
  EXPECT_TRUE(keyring.await_credentials([](const auto& stored) { return !stored.contains(credential); }));
  EXPECT_EQ(announcements(), (std::vector<bool>{true, false}));
}

// A stray exception in a sign-in started the program's way ends that task
// only: it is reported on standard error, and the next sign-in runs in the
// same group.
TEST_F(BrowserSignInTest, AnExceptionInASignInIsReportedAndTheNextOneRuns) {
  service.throw_once("POST /oauth/token");
  ::testing::internal::CaptureStderr();
  // Uses start, not run, because the exception has to reach the task group, whose handler writes
  // the report.
  browser.start(std::nullopt, "/");
  const Query first = opened(1);
  EXPECT_TRUE(call_back(first, "code=c"));
  // Waits until the first run has reached the exchange. A second start before that could cancel
  // the first while it was still waiting, and nothing would be thrown.
  EXPECT_TRUE(pump_until([&] { return service.last("POST /oauth/token").has_value(); }));

  browser.start(std::nullopt, "/");
  const Query second = opened(2);
  EXPECT_TRUE(call_back(second, "code=the-code"));
  EXPECT_TRUE(pump_until([&] { return session.signed_in(); }));
  // Waits for the tasks to end, so the report is complete before the captured output is read.
  browser.stop();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Zenvaro: a sign-in or sign-out failed: broken answer\n");
  EXPECT_EQ(announcements(), std::vector<bool>{true});
}

// Stopped while it waits for the browser, with its owner destroyed right
// after: the run ends, its listener's port closes, and nothing of the
// sign-in runs afterwards (ASan and TSan watch this case).
TEST_F(BrowserSignInTest, StoppedWhileItWaitsItEndsAndTouchesNothingAfter) {
  // A separate instance, so that the test can destroy it while the fixture's shell and session
  // live on.
  auto owner = std::make_unique<BrowserSignIn>(state, *client, session, site);
  owner->start(std::nullopt, "/");
  const Query waiting = opened();
  // Once this title shows, the run has opened the browser and has no further window work to do
  // until the callback, a cancellation or the limit.
  EXPECT_TRUE(pump_until([&] { return shell.title == signing_in_title; }));
  owner->stop();
  owner.reset();
  EXPECT_FALSE(call_back(waiting, "code=c")) << "the stopped run's port is closed";
  // Runs whatever is still queued after the owner is gone; a job that held on to the destroyed
  // object would touch freed memory here.
  shell.run_dispatched();
  EXPECT_EQ(shell.title, signing_in_title) << "a stopped run leaves the window alone";
  EXPECT_TRUE(shell.messages.empty());
  EXPECT_FALSE(service.last("POST /oauth/token"));
}

}  // namespace
}  // namespace zenvaro::sign_in
