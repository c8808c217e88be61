#include "oauth/callback_request.hpp"

#include "support/url/unicode.hpp"

namespace zenvaro::oauth {

namespace {

// The text before the next space (all of it when there is none), and the
// rest after that space.
std::string_view next_part(std::string_view& rest) {
  const std::size_t space = rest.find(' ');
  const std::string_view part = rest.substr(0, space);
  rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
  return part;
}

}  // namespace

std::optional<std::string_view> callback_target(std::string_view head) {
  const std::string_view line = head.substr(0, head.find("\r\n"));
  if (url::unicode::decode_utf8(line).had_errors) return std::nullopt;

  std::string_view rest = line;
  const std::string_view method = next_part(rest);
  const std::string_view target = next_part(rest);
  const std::string_view version = next_part(rest);
  if (method != "GET" || !target.starts_with('/') || !version.starts_with("HTTP/1.")) return std::nullopt;
  return target;
}

}  // namespace zenvaro::oauth
