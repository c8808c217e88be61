// What the sign-in's loopback listener does with the head of one request:
// find the target of the request line, judge it with check_callback() and
// build the answer. Only a request whose state is the waiting sign-in's hands
// it an outcome; a code is never empty or overlong; the answer is one
// well-formed HTTP/1.1 response.
//
// Input: the bytes a client sent (cut at the listener's head limit).

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "invariant.hpp"
#include "oauth/callback_answer.hpp"
#include "oauth/callback_check.hpp"
#include "oauth/callback_connection.hpp"
#include "oauth/callback_request.hpp"
#include "support/url/form_urlencoded.hpp"
#include "support/url/url.hpp"

namespace {

using zenvaro::fuzz::require;
namespace oauth = zenvaro::oauth;
namespace url = zenvaro::url;

// A state as the sign-in makes them (32 random bytes, base64url), and the
// service's issuer. The seed corpus carries both.
constexpr std::string_view expected_state = "q3Jd8m0XbV2nYp6TzR1sLwUe9HkCaG4fNoQiE5uByPA";
constexpr std::string_view expected_issuer = "https://zenvaro.app";

void check_answer(const std::string& bytes) {
  require(bytes.starts_with("HTTP/1.1 "), "the answer is an HTTP/1.1 response");
  const std::size_t head_end = bytes.find("\r\n\r\n");
  require(head_end != std::string::npos, "the answer has a complete head");
  constexpr std::string_view length_field = "\r\nContent-Length: ";
  const std::size_t field = bytes.find(length_field);
  require(field != std::string::npos && field < head_end, "the answer states its length");
  std::size_t length = 0;
  const char* first = bytes.data() + field + length_field.size();
  const auto parsed = std::from_chars(first, bytes.data() + head_end, length);
  require(parsed.ec == std::errc() && length == bytes.size() - head_end - 4, "the stated length is the body's");
}

std::optional<std::string> sent_state(std::string_view target) {
  const auto address = url::parse(target, "http://127.0.0.1");
  if (!address) return std::nullopt;
  return url::first_form_value(url::parse_form(address->query().value_or("")), "state");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view head = zenvaro::fuzz::as_text(data, size).substr(0, oauth::request_head_limit);
  const std::optional<std::string_view> target = oauth::callback_target(head);
  if (!target) {
    check_answer(oauth::answer_not_a_callback().bytes);
    return 0;
  }
  require(target->starts_with('/'), "a target is a path");
  require(target->find(' ') == std::string_view::npos && target->find("\r\n") == std::string_view::npos,
          "a target stays within its part of the request line");

  const oauth::CallbackCheck verdict = oauth::check_callback(*target, expected_state, expected_issuer);
  if (const auto* code = std::get_if<oauth::CallbackCode>(&verdict)) {
    require(!code->code.empty() && code->code.size() <= oauth::max_code_length, "a code is usable");
  }
  const oauth::CallbackAnswer answer = oauth::answer_callback(verdict);
  check_answer(answer.bytes);
  if (answer.outcome) {
    require(sent_state(*target) == expected_state, "only the waiting sign-in's own callback is delivered");
  }
  return 0;
}
