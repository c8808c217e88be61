/*
 * Drives a running loopback listener with raw HTTP bytes over a real socket and checks both the
 * answer and the outcome handed to the waiting sign-in. A table of requests feeds one
 * parameterized test, where an entry gives the bytes to send, the page expected back and the
 * outcome, if there is one. The peer side sends the chunks and collects the reply until the
 * connection closes, while the expected reply is rebuilt from the page alone. Outcomes are read
 * only after a second, valid callback has gone through the same listener, so a request that
 * wrongly ended the wait shows up too.
 */
#include "oauth/loopback_listener.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "oauth/testing/listener_fixture.hpp"
#include "oauth/testing/tcp_peer.hpp"

namespace zenvaro::oauth {
namespace {

using namespace std::chrono_literals;
using testing::ListenerFixture;
using testing::TcpPeer;

// The pages as a browser must receive them, written out here independently
// of the code that builds them.
enum class Page { signed_in, not_found, mismatch, refused, incomplete, not_a_callback };

// The title starts as the failure title and only signed_in replaces it, so the other pages differ
// in status and text alone. not_found and not_a_callback even share their text and are told apart
// by 404 against 405.
std::string expected_answer(Page page) {
  std::string status;
  std::string title = "Zenvaro sign-in didn't finish";
  std::string text;
  switch (page) {
    case Page::signed_in:
      status = "200 OK";
      title = "Signed in to Zenvaro";
      text = "You're signed in. You can close this tab and go back to the Zenvaro app.";
      break;
    case Page::not_found:
      status = "404 Not Found";
      text = "Nothing here.";
      break;
    case Page::mismatch:
      status = "400 Bad Request";
      text = "This sign-in link doesn't belong to the Zenvaro app that is waiting. Start again from the app.";
      break;
    case Page::refused:
      status = "200 OK";
      text = "Sign-in was cancelled or not allowed. You can close this tab and try again from the app.";
      break;
    case Page::incomplete:
      status = "400 Bad Request";
      text = "The sign-in answer was incomplete. Start again from the app.";
      break;
    case Page::not_a_callback:
      status = "405 Method Not Allowed";
      text = "Nothing here.";
      break;
  }
  // The body has to be complete before the head is written, because its size in bytes becomes the
  // Content-Length value. The title goes in twice, once for the tab and once as the heading.
  const std::string body =
      "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
      "content=\"width=device-width\"><title>" +
      title +
      "</title><style>body{margin:0;min-height:100vh;display:grid;place-items:center;background:#05070f;"
      "color:#eaf2ff;font:16px/1.5 'Segoe UI',system-ui,sans-serif}main{max-width:32rem;padding:2rem;"
      "text-align:center}h1{font-size:1.4rem;color:#3df5ff;letter-spacing:.04em}</style></head><body><main><h1>" +
      title + "</h1><p>" + text + "</p></main></body></html>";
  // The test compares whole strings, so the order, spelling and spacing of these headers are part
  // of what is expected. A header added to the listener's answer has to be added here at the same
  // place.
  return "HTTP/1.1 " + status +
         "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nCache-Control: no-store\r\nReferrer-Policy: no-referrer\r\n"
         "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'\r\nConnection: close\r\n\r\n" +
         body;
}

// The Content-Length header of an answer against the bytes that follow its head.
void expect_consistent_length(const std::string& answer) {
  // The ASSERT macros return from the enclosing function, which must therefore return void. A
  // failure here ends this helper but not the test that called it.
  const std::size_t head_end = answer.find("\r\n\r\n");
  ASSERT_NE(head_end, std::string::npos) << answer;
  const std::string name = "\r\nContent-Length: ";
  // The leading line break makes the search match a header at the start of its line. If the header
  // is missing, find returns npos, the largest size_t, so the comparison with head_end fails as
  // well.
  const std::size_t at = answer.find(name);
  ASSERT_LT(at, head_end);
  const std::size_t value = at + name.size();
  const std::string length = answer.substr(value, answer.find("\r\n", value) - value);
  // The 4 is the blank line's "\r\n\r\n", which belongs to the head. With head_end at 300 in an
  // answer of 1000 bytes, the header must say 696.
  EXPECT_EQ(length, std::to_string(answer.size() - head_end - 4));
}

using testing::waiting::callback;
using testing::waiting::issuer;
using testing::waiting::state;

// The target goes in unescaped, so a case can pass raw bytes or a whole URL as its target. The
// head is complete with its blank line, so the peer need not end its sending to get an answer.
std::string get(const std::string& target) {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: test\r\nAccept: text/html\r\n\r\n";
}

CallbackOutcome code(std::string value) { return CallbackCode{std::move(value)}; }

// Without a description the expected outcome has none at all, which is not the same as an empty
// one.
CallbackOutcome refusal(std::string error, std::optional<std::string> description = std::nullopt) {
  return CallbackRefused{std::move(error), std::move(description)};
}

// Sends `chunks` a moment apart, ends sending when asked, and returns what
// came back once the listener closed the connection.
std::string exchange(std::uint16_t port, const std::vector<std::string>& chunks, bool end_sending = false) {
  // Each call opens a connection of its own, and the peer closes it when the function returns.
  TcpPeer peer(port);
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    // The pause makes it likely that the listener reads the chunks separately. Sent back to back,
    // TCP could join them and the split would go untested.
    if (i > 0) std::this_thread::sleep_for(50ms);
    peer.send(chunks[i]);
  }
  // This closes only the sending half, so the answer can still be read below.
  if (end_sending) peer.end_sending();
  const TcpPeer::Received received = peer.receive_all(5s);
  // An expired limit is reported here, but the bytes read so far are still returned and the
  // caller's comparison runs on them.
  EXPECT_TRUE(received.closed) << "the listener kept the connection open";
  return received.bytes;
}

// An empty outcome means the request must hand over nothing and the sign-in goes on waiting. That
// differs from a refusal, which is an outcome and ends the wait.
struct Request {
  std::string name;
  std::vector<std::string> chunks;
  bool end_sending;
  Page page;
  std::optional<CallbackOutcome> outcome;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of a dump of the
// object's bytes.
void PrintTo(const Request& request, std::ostream* out) { *out << request.name; }

// Swaps the last byte for one that is sure to differ: 'a' becomes 'b' and anything else becomes
// 'a'. The length stays the same, so only a comparison that reaches the final byte notices. The
// text must not be empty.
std::string with_wrong_last_byte(std::string text) {
  text.back() = text.back() == 'a' ? 'b' : 'a';
  return text;
}

// A mismatch carries no outcome, while a matching callback without a usable code gives
// invalid_request. Values are compared after form decoding: the bytes C3 A9 followed by "+x"
// arrive as the same two bytes, a space and x, whereas C3 28 is not valid UTF-8 and spoils the
// request line. When error and code are both present, the error decides. The 9000 padding bytes
// exceed 8 KiB on their own, so it matters whether they sit after the request line or inside it.
const std::vector<Request> requests = {
    {"favicon", {get("/favicon.ico")}, false, Page::not_found, std::nullopt},
    {"other_path", {get("/oauth/callbacks?state=" + state + "&code=abc")}, false, Page::not_found, std::nullopt},
    {"post", {"POST " + callback + "&code=abc HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n"}, false,
     Page::not_a_callback, std::nullopt},
    {"http2", {"GET " + callback + "&code=abc HTTP/2.0\r\n\r\n"}, false, Page::not_a_callback, std::nullopt},
    {"http10", {"GET " + callback + "&code=abc HTTP/1.0\r\n\r\n"}, false, Page::signed_in, code("abc")},
    {"blank_head", {"\r\n\r\n"}, false, Page::not_a_callback, std::nullopt},
    {"nothing_sent", {}, true, Page::not_a_callback, std::nullopt},
    {"lower_case_method", {"get " + callback + "&code=abc HTTP/1.1\r\n\r\n"}, false, Page::not_a_callback,
     std::nullopt},
    {"doubled_space", {"GET  " + callback + "&code=abc HTTP/1.1\r\n\r\n"}, false, Page::not_a_callback,
     std::nullopt},
    {"absolute_target", {get("http://127.0.0.1" + callback + "&code=abc")}, false, Page::not_a_callback,
     std::nullopt},
    {"no_version", {"GET " + callback + "&code=abc\r\n\r\n"}, false, Page::not_a_callback, std::nullopt},
    {"request_line_not_utf8", {get(callback + "&code=\xC3\x28")}, false, Page::not_a_callback, std::nullopt},
    {"code_in_utf8", {get(callback + "&code=\xC3\xA9+x")}, false, Page::signed_in, code("\xC3\xA9 x")},
    {"state_wrong_in_last_byte", {get("/oauth/callback?state=" + with_wrong_last_byte(state) + "&code=abc")},
     false, Page::mismatch, std::nullopt},
    {"no_state", {get("/oauth/callback?code=abc")}, false, Page::mismatch, std::nullopt},
    {"iss_with_trailing_slash", {get(callback + "&iss=" + issuer + "/&code=abc")}, false, Page::signed_in,
     code("abc")},
    {"iss_with_trailing_slashes", {get(callback + "&iss=https%3A%2F%2Fzenvaro.test%2F%2F%2F&code=abc")}, false,
     Page::signed_in, code("abc")},
    {"iss_of_another_origin", {get(callback + "&iss=https://evil.test&code=abc")}, false, Page::mismatch,
     std::nullopt},
    {"access_denied", {get(callback + "&error=access_denied")}, false, Page::refused, refusal("access_denied")},
    {"refusal_with_description",
     {get(callback + "&error=access_denied&error_description=%3Cb%3EUser+said+no%3C%2Fb%3E&code=abc")}, false,
     Page::refused, refusal("access_denied", "<b>User said no</b>")},
    {"wrong_state_and_error", {get("/oauth/callback?state=" + with_wrong_last_byte(state) + "&error=access_denied")},
     false, Page::mismatch, std::nullopt},
    {"no_code", {get(callback)}, false, Page::incomplete, refusal("invalid_request")},
    {"code_of_512_bytes", {get(callback + "&code=" + std::string(512, 'c'))}, false, Page::signed_in,
     code(std::string(512, 'c'))},
    {"code_of_513_bytes", {get(callback + "&code=" + std::string(513, 'c'))}, false, Page::incomplete,
     refusal("invalid_request")},
    // Past 8 KiB without the head's end: the request line read so far decides.
    {"long_head_after_request_line",
     {"GET " + callback + "&code=abc HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Padding: " + std::string(9000, 'p')}, false,
     Page::signed_in, code("abc")},
    {"request_line_past_the_limit", {"GET " + callback + "&code=abc&pad=" + std::string(9000, 'p') + " HTTP/1.1\r\n\r\n"},
     false, Page::not_a_callback, std::nullopt},
    // The head's end may arrive split over reads.
    {"end_split_after_cr", {"GET " + callback + "&code=abc HTTP/1.1\r\nHost: 127.0.0.1\r\n\r", "\n"}, false,
     Page::signed_in, code("abc")},
    {"end_split_in_halves", {"GET " + callback + "&code=abc HTTP/1.1\r\n", "\r\n"}, false, Page::signed_in,
     code("abc")},
    {"line_by_line", {"GET " + callback + "&code=abc HTTP/1.1\r\n", "Host: 127.0.0.1\r\n", "\r\n"}, false,
     Page::signed_in, code("abc")},
    // A peer that ends its side has sent all there is.
    {"request_line_then_end", {"GET " + callback + "&code=abc HTTP/1.1"}, true, Page::signed_in, code("abc")},
};

// GoogleTest builds a new fixture for each table entry, so every case has its own listener and no
// outcome carries over from another.
class ListenerAnswers : public ListenerFixture, public ::testing::WithParamInterface<Request> {};

// Each request gets its answer byte for byte and hands over its own outcome
// and no other: a valid callback sent next is still taken as well.
TEST_P(ListenerAnswers, ByteForByteAndKeepsWaiting) {
  const Request& request = GetParam();
  const std::string answer = exchange(port_, request.chunks, request.end_sending);
  EXPECT_EQ(answer, expected_answer(request.page));
  expect_consistent_length(answer);

  // This is sent before any outcome is taken, so it also shows that an outcome still waiting in
  // the queue does not keep the listener from answering.
  EXPECT_EQ(exchange(port_, {get(callback + "&code=next")}), expected_answer(Page::signed_in));
  // Outcomes of different connections may come in either order.
  std::vector<CallbackOutcome> expected = {code("next")};
  // One outcome is expected for a request that hands over nothing, and two for one that does.
  if (request.outcome) expected.push_back(*request.outcome);
  std::vector<CallbackOutcome> taken;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const testing::Taken next = next_outcome();
    // These two stop the test, since the dereference below needs a value. An empty outcome that
    // was not waited out would mean that the listener had stopped.
    ASSERT_FALSE(next.waited_out) << "an outcome is missing";
    ASSERT_TRUE(next.outcome.has_value());
    taken.push_back(*next.outcome);
  }
  EXPECT_THAT(taken, ::testing::UnorderedElementsAreArray(expected));
  // Waiting in vain is the passing result here. For favicon, only the code "next" was due, so
  // anything that arrives within these 100 ms came from the wrong request.
  EXPECT_TRUE(next_outcome(100ms).waited_out) << "an outcome too many";
}

// The names become part of the test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Requests, ListenerAnswers, ::testing::ValuesIn(requests),
                         [](const ::testing::TestParamInfo<Request>& info) { return info.param.name; });

}  // namespace
}  // namespace zenvaro::oauth
