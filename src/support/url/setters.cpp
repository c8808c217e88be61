// The URL Standard's API setters for protocol, port and hash. Each runs the
// basic URL parser with a state override on a copy, so a rejected value
// leaves the record unchanged.

#include "support/url/parser.hpp"
#include "support/url/url.hpp"

namespace zenvaro::url {

void Url::set_protocol(std::string_view value) {
  Url copy = *this;
  std::string input(value);
  input.push_back(':');
  if (Parser::parse_into(input, copy, State::scheme_start)) {
    *this = std::move(copy);
  }
}

void Url::set_port(std::string_view value) {
  // A URL cannot have a port when its host is null or empty, or its scheme is "file".
  if (!host_ || host_->empty() || scheme_ == "file") {
    return;
  }
  if (value.empty()) {
    port_.reset();
    return;
  }
  Url copy = *this;
  if (Parser::parse_into(value, copy, State::port)) {
    *this = std::move(copy);
  }
}

void Url::set_hash(std::string_view value) {
  if (value.empty()) {
    fragment_.reset();
    return;
  }
  if (value.front() == '#') {
    value.remove_prefix(1);
  }
  Url copy = *this;
  copy.fragment_.emplace();
  if (Parser::parse_into(value, copy, State::fragment)) {
    *this = std::move(copy);
  }
}

}  // namespace zenvaro::url
