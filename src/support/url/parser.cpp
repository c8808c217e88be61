/*
 * Runs the URL parser's state machine and holds its states from the scheme up to the authority.
 * run hands the current byte to the handler of state_, which writes into url_, may set the next
 * state and returns a Step; run then moves pointer_ on by one. A handler that wants the next state
 * to see the same byte therefore steps pointer_ back first. parse builds a fresh Url, optionally
 * against a base, while parse_into changes the caller's Url and begins in the state it is given.
 */
#include "support/url/parser.hpp"

#include <algorithm>

#include "support/url/checkers.hpp"
#include "support/url/scheme.hpp"

namespace zenvaro::url {

namespace {

// Removes every ASCII tab or newline; copies only when there is one.
std::string_view without_tabs_and_newlines(std::string_view input, std::string& storage) {
  // The result may point into storage, which must therefore outlive the parser that reads it.
  if (std::none_of(input.begin(), input.end(), checkers::is_ascii_tab_or_newline)) {
    return input;
  }
  storage.reserve(input.size());
  std::copy_if(input.begin(), input.end(), std::back_inserter(storage),
               [](char c) { return !checkers::is_ascii_tab_or_newline(c); });
  return storage;
}

}  // namespace

std::optional<Url> Parser::parse(std::string_view input, const Url* base) {
  // Step 1: strip leading and trailing C0 control or space.
  while (!input.empty() && checkers::is_c0_control_or_space(input.front())) {
    input.remove_prefix(1);
  }
  while (!input.empty() && checkers::is_c0_control_or_space(input.back())) {
    input.remove_suffix(1);
  }
  std::string storage;
  Url url;
  Parser parser(without_tabs_and_newlines(input, storage), base, url, std::nullopt);
  if (!parser.run()) {
    return std::nullopt;
  }
  return url;
}

// Unlike parse, this trims no surrounding spaces or control characters, and it has no base, so
// base_ is null throughout.
bool Parser::parse_into(std::string_view input, Url& url, State state_override) {
  std::string storage;
  Parser parser(without_tabs_and_newlines(input, storage), nullptr, url, state_override);
  return parser.run();
}

Parser::Parser(std::string_view input, const Url* base, Url& url, std::optional<State> state_override)
    : input_(input),
      base_(base),
      url_(url),
      state_override_(state_override),
      state_(state_override.value_or(State::scheme_start)),
      special_(scheme::is_special(url.scheme_)) {}

bool Parser::run() {
  for (;;) {
    // The cast keeps bytes from 0x80 up positive, so none of them can equal kEof.
    const int c = at_end() ? kEof : static_cast<unsigned char>(input_[pointer_]);
    switch (dispatch(c)) {
      case Step::failure:
        return false;
      case Step::done:
        return true;
      case Step::next:
        break;
    }
    // The end is handed to a state as kEof. If that state stepped back, the pointer is no longer
    // at the end and the next state gets kEof in turn. With empty input the pointer goes to -1 and
    // back to 0, which is why it is signed.
    if (at_end()) {
      return true;
    }
    ++pointer_;
  }
}

Parser::Step Parser::dispatch(int c) {
  switch (state_) {
    case State::scheme_start: return scheme_start_state(c);
    case State::scheme: return scheme_state(c);
    case State::no_scheme: return no_scheme_state(c);
    case State::special_relative_or_authority: return special_relative_or_authority_state(c);
    case State::path_or_authority: return path_or_authority_state(c);
    case State::relative: return relative_state(c);
    case State::relative_slash: return relative_slash_state(c);
    case State::special_authority_slashes: return special_authority_slashes_state(c);
    case State::special_authority_ignore_slashes: return special_authority_ignore_slashes_state(c);
    case State::authority: return authority_state(c);
    case State::host:
    case State::hostname: return host_state(c);
    case State::port: return port_state(c);
    case State::file: return file_state(c);
    case State::file_slash: return file_slash_state(c);
    case State::file_host: return file_host_state(c);
    case State::path_start: return path_start_state(c);
    case State::path: return path_state(c);
    case State::opaque_path: return opaque_path_state(c);
    case State::query: return query_state(c);
    case State::fragment: return fragment_state(c);
  }
  return Step::failure;
}

std::string_view Parser::rest() const {
  return at_end() ? std::string_view() : input_.substr(static_cast<std::size_t>(pointer_));
}

bool Parser::remaining_starts_with(char c) const {
  const auto next = static_cast<std::size_t>(pointer_ + 1);
  return next < input_.size() && input_[next] == c;
}

// Sets the scheme and special_ together, as later states test the flag rather than the scheme.
void Parser::set_scheme(std::string scheme) {
  url_.scheme_ = std::move(scheme);
  special_ = scheme::is_special(url_.scheme_);
}

void Parser::shorten_path() {
  auto& path = url_.path_;
  // A file URL keeps a lone drive letter ("file:///C:/..").
  if (url_.scheme_ == "file" && path.size() == 1 && checkers::is_normalized_windows_drive_letter(path[0])) {
    return;
  }
  // An empty path stays empty, so surplus ".." segments stop at the root.
  if (!path.empty()) {
    path.pop_back();
  }
}

// emplace replaces a query copied from the base with an empty one. Other input, kEof included,
// changes nothing and gives false.
bool Parser::begin_query_or_fragment(int c) {
  if (c == '?') {
    url_.query_.emplace();
    state_ = State::query;
  } else if (c == '#') {
    url_.fragment_.emplace();
    state_ = State::fragment;
  } else {
    return false;
  }
  return true;
}

// base_ is not checked here, so the relative states must be entered with a base.
void Parser::copy_authority_from_base() {
  url_.username_ = base_->username_;
  url_.password_ = base_->password_;
  url_.host_ = base_->host_;
  url_.port_ = base_->port_;
}

Parser::Step Parser::scheme_start_state(int c) {
  if (c != kEof && checkers::is_ascii_alpha(static_cast<char>(c))) {
    buffer_.push_back(checkers::to_ascii_lower(static_cast<char>(c)));
    state_ = State::scheme;
    return Step::next;
  }
  if (!state_override_) {
    state_ = State::no_scheme;
    --pointer_;
    return Step::next;
  }
  return Step::failure;
}

Parser::Step Parser::scheme_state(int c) {
  if (c != kEof && (checkers::is_ascii_alphanumeric(static_cast<char>(c)) || c == '+' || c == '-' || c == '.')) {
    buffer_.push_back(checkers::to_ascii_lower(static_cast<char>(c)));
    return Step::next;
  }
  if (c == ':') {
    if (state_override_) {
      // The protocol setter cannot switch between special and non-special
      // schemes, nor make a URL with credentials, a port or an empty host
      // a file URL.
      const bool buffer_special = scheme::is_special(buffer_);
      // special_ still describes the old scheme here. Step::done leaves the URL as it was and
      // counts as success.
      if (special_ != buffer_special) {
        return Step::done;
      }
      if ((!url_.username_.empty() || !url_.password_.empty() || url_.port_) && buffer_ == "file") {
        return Step::done;
      }
      if (url_.scheme_ == "file" && url_.host_ && url_.host_->empty()) {
        return Step::done;
      }
    }
    set_scheme(std::move(buffer_));
    buffer_.clear();
    if (state_override_) {
      // A port that is the new scheme's default is dropped: 443 goes when http becomes https.
      if (url_.port_ && url_.port_ == scheme::default_port(url_.scheme_)) {
        url_.port_.reset();
      }
      return Step::done;
    }
    if (url_.scheme_ == "file") {
      state_ = State::file;
    } else if (special_ && base_ != nullptr && base_->scheme_ == url_.scheme_) {
      state_ = State::special_relative_or_authority;
    } else if (special_) {
      state_ = State::special_authority_slashes;
    } else if (remaining_starts_with('/')) {
      state_ = State::path_or_authority;
      ++pointer_;
    } else {
      url_.opaque_path_.emplace();
      state_ = State::opaque_path;
    }
    return Step::next;
  }
  if (!state_override_) {
    // Not a scheme after all: start over in the no scheme state.
    buffer_.clear();
    state_ = State::no_scheme;
    // run adds one, so reading resumes at the first byte.
    pointer_ = -1;
    return Step::next;
  }
  return Step::failure;
}

Parser::Step Parser::no_scheme_state(int c) {
  // A base with an opaque path accepts a fragment alone: "#a" against "mailto:x" gives
  // "mailto:x#a".
  if (base_ == nullptr || (base_->opaque_path_ && c != '#')) {
    return Step::failure;
  }
  if (base_->opaque_path_) {
    set_scheme(base_->scheme_);
    url_.opaque_path_ = base_->opaque_path_;
    url_.query_ = base_->query_;
    url_.fragment_.emplace();
    state_ = State::fragment;
    return Step::next;
  }
  state_ = base_->scheme_ == "file" ? State::file : State::relative;
  --pointer_;
  return Step::next;
}

Parser::Step Parser::special_relative_or_authority_state(int c) {
  if (c == '/' && remaining_starts_with('/')) {
    state_ = State::special_authority_ignore_slashes;
    ++pointer_;
  } else {
    state_ = State::relative;
    --pointer_;
  }
  return Step::next;
}

Parser::Step Parser::path_or_authority_state(int c) {
  if (c == '/') {
    state_ = State::authority;
  } else {
    state_ = State::path;
    --pointer_;
  }
  return Step::next;
}

Parser::Step Parser::relative_state(int c) {
  set_scheme(base_->scheme_);
  if (c == '/' || (special_ && c == '\\')) {
    state_ = State::relative_slash;
    return Step::next;
  }
  copy_authority_from_base();
  url_.path_ = base_->path_;
  url_.query_ = base_->query_;
  // Empty input keeps the base's path and query, "?" replaces the query and "#" keeps it. Other
  // input drops the query and the last segment, so "c" against "/a/b" leads to "/a/c".
  if (!begin_query_or_fragment(c) && c != kEof) {
    url_.query_.reset();
    shorten_path();
    state_ = State::path;
    --pointer_;
  }
  return Step::next;
}

Parser::Step Parser::relative_slash_state(int c) {
  if (special_ && (c == '/' || c == '\\')) {
    state_ = State::special_authority_ignore_slashes;
  } else if (c == '/') {
    state_ = State::authority;
  } else {
    // A single slash keeps the base's authority but not its path, which starts empty.
    copy_authority_from_base();
    state_ = State::path;
    --pointer_;
  }
  return Step::next;
}

Parser::Step Parser::special_authority_slashes_state(int c) {
  state_ = State::special_authority_ignore_slashes;
  if (c == '/' && remaining_starts_with('/')) {
    ++pointer_;
  } else {
    --pointer_;
  }
  return Step::next;
}

Parser::Step Parser::special_authority_ignore_slashes_state(int c) {
  if (c != '/' && c != '\\') {
    state_ = State::authority;
    --pointer_;
  }
  return Step::next;
}

}  // namespace zenvaro::url
