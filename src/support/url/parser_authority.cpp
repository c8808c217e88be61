// The authority states of the basic URL parser: credentials, host and port.

#include "support/url/checkers.hpp"
#include "support/url/host.hpp"
#include "support/url/parser.hpp"
#include "support/url/percent_encoding.hpp"
#include "support/url/scheme.hpp"

namespace zenvaro::url {

// The buffer holds the text since the last "@" until a delimiter shows whether it was credentials
// or the host. In "a:b@c@h" the first "@" stores "a" and "b", the second adds "%40c" to the
// password, and "h" is left for the host state.
Parser::Step Parser::authority_state(int c) {
  if (c == '@') {
    // A second "@" belongs to the credentials: keep the first one encoded.
    if (at_sign_seen_) {
      buffer_.insert(0, "%40");
    }
    at_sign_seen_ = true;
    for (const char code_point : buffer_) {
      // The first ":" alone separates name and password. The flag outlasts this call, so text
      // before a later "@" goes on in the same field.
      if (code_point == ':' && !password_token_seen_) {
        password_token_seen_ = true;
        continue;
      }
      append_percent_encoded(password_token_seen_ ? url_.password_ : url_.username_, code_point,
                             encode_sets::userinfo);
    }
    buffer_.clear();
    return Step::next;
  }
  if (c == kEof || c == '/' || c == '?' || c == '#' || (special_ && c == '\\')) {
    if (at_sign_seen_ && buffer_.empty()) {
      return Step::failure;  // host-missing: "user@" with nothing after it
    }
    // Go back to the start of the host and read it again in the host state.
    pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
    // The buffer matched the input byte for byte, and the extra 1 offsets the increment in run: in
    // "u@ab/" the slash is at 4, 4 - 3 = 1, and reading resumes at 2.
    buffer_.clear();
    state_ = State::host;
    return Step::next;
  }
  append_run([this](char next) {
    return next == '@' || next == '/' || next == '?' || next == '#' || (special_ && next == '\\');
  });
  return Step::next;
}

Parser::Step Parser::host_state(int c) {
  if (state_override_ && url_.scheme_ == "file") {
    --pointer_;
    state_ = State::file_host;
    return Step::next;
  }
  // Inside brackets a colon belongs to the address, so in "[::1]:80" the one after "]" starts the
  // port.
  if (c == ':' && !inside_brackets_) {
    if (buffer_.empty() || state_override_ == State::hostname) {
      return Step::failure;
    }
    auto parsed = host::parse(buffer_, !special_);
    if (!parsed) {
      return Step::failure;
    }
    url_.host_ = std::move(parsed);
    buffer_.clear();
    state_ = State::port;
    return Step::next;
  }
  if (c == kEof || c == '/' || c == '?' || c == '#' || (special_ && c == '\\')) {
    // Stepped back so that the path start state sees the delimiter itself.
    --pointer_;
    if (special_ && buffer_.empty()) {
      return Step::failure;
    }
    // A setter may not empty the host while there are credentials or a port; the URL keeps its old
    // host.
    if (state_override_ && buffer_.empty() &&
        (!url_.username_.empty() || !url_.password_.empty() || url_.port_)) {
      return Step::done;
    }
    auto parsed = host::parse(buffer_, !special_);
    if (!parsed) {
      return Step::failure;
    }
    url_.host_ = std::move(parsed);
    buffer_.clear();
    state_ = State::path_start;
    return state_override_ ? Step::done : Step::next;
  }
  if (c == '[') {
    inside_brackets_ = true;
  } else if (c == ']') {
    inside_brackets_ = false;
  }
  // Brackets stop the run so that each arrives here as c and switches the flag.
  append_run([this](char next) {
    return next == ':' || next == '[' || next == ']' || next == '/' || next == '?' || next == '#' ||
           (special_ && next == '\\');
  });
  return Step::next;
}

Parser::Step Parser::port_state(int c) {
  if (c != kEof && checkers::is_ascii_digit(static_cast<char>(c))) {
    buffer_.push_back(static_cast<char>(c));
    return Step::next;
  }
  // A setter ends the port at the first non-digit, so "80abc" gives 80, while a full parse fails
  // on it.
  if (c == kEof || c == '/' || c == '?' || c == '#' || (special_ && c == '\\') || state_override_) {
    if (!buffer_.empty()) {
      unsigned long port = 0;
      for (const char digit : buffer_) {
        port = port * 10 + static_cast<unsigned>(digit - '0');
        // Checked after each digit, so long input fails before the sum can overflow.
        if (port > 65535) {
          return Step::failure;  // port-out-of-range
        }
      }
      const auto value = static_cast<std::uint16_t>(port);
      // The scheme's default port is stored as no port.
      if (value == scheme::default_port(url_.scheme_)) {
        url_.port_.reset();
      } else {
        url_.port_ = value;
      }
      buffer_.clear();
      if (state_override_) {
        return Step::done;
      }
    }
    // Without digits, as in "h:/", a full parse goes on with port_ untouched, but a setter fails.
    if (state_override_) {
      return Step::failure;
    }
    state_ = State::path_start;
    --pointer_;
    return Step::next;
  }
  return Step::failure;  // port-invalid
}

Parser::Step Parser::file_host_state(int c) {
  if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
    --pointer_;
    if (!state_override_ && checkers::is_windows_drive_letter(buffer_)) {
      // "file://C:/": the drive letter is the path's start, not a host. The
      // buffer is kept for the path state.
      state_ = State::path;
      return Step::next;
    }
    if (buffer_.empty()) {
      url_.host_.emplace();
      if (state_override_) {
        return Step::done;
      }
      state_ = State::path_start;
      return Step::next;
    }
    auto parsed = host::parse(buffer_, !special_);
    if (!parsed) {
      return Step::failure;
    }
    if (*parsed == "localhost") {
      parsed->clear();
    }
    url_.host_ = std::move(parsed);
    if (state_override_) {
      return Step::done;
    }
    buffer_.clear();
    state_ = State::path_start;
    return Step::next;
  }
  buffer_.push_back(static_cast<char>(c));
  return Step::next;
}

}  // namespace zenvaro::url
