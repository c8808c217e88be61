// The path, query and fragment states of the basic URL parser, with the
// file-scheme states that lead into them.

#include "support/url/checkers.hpp"
#include "support/url/parser.hpp"
#include "support/url/percent_encoding.hpp"

namespace zenvaro::url {

Parser::Step Parser::file_state(int c) {
  set_scheme("file");
  url_.host_.emplace();
  if (c == '/' || c == '\\') {
    state_ = State::file_slash;
    return Step::next;
  }
  if (base_ != nullptr && base_->scheme_ == "file") {
    url_.host_ = base_->host_;
    url_.path_ = base_->path_;
    url_.query_ = base_->query_;
    if (!begin_query_or_fragment(c) && c != kEof) {
      url_.query_.reset();
      // A relative reference that starts with a drive letter replaces the path.
      if (!checkers::starts_with_windows_drive_letter(rest())) {
        shorten_path();
      } else {
        url_.path_.clear();
      }
      state_ = State::path;
      --pointer_;
    }
    return Step::next;
  }
  state_ = State::path;
  --pointer_;
  return Step::next;
}

Parser::Step Parser::file_slash_state(int c) {
  if (c == '/' || c == '\\') {
    state_ = State::file_host;
    return Step::next;
  }
  if (base_ != nullptr && base_->scheme_ == "file") {
    url_.host_ = base_->host_;
    // "/path" against "file:///C:/x" keeps the base's drive letter.
    if (!checkers::starts_with_windows_drive_letter(rest()) && !base_->path_.empty() &&
        checkers::is_normalized_windows_drive_letter(base_->path_.front())) {
      url_.path_.push_back(base_->path_.front());
    }
  }
  state_ = State::path;
  --pointer_;
  return Step::next;
}

Parser::Step Parser::path_start_state(int c) {
  if (special_) {
    state_ = State::path;
    if (c != '/' && c != '\\') {
      --pointer_;
    }
    return Step::next;
  }
  if (!state_override_ && begin_query_or_fragment(c)) {
    return Step::next;
  }
  if (c != kEof) {
    state_ = State::path;
    if (c != '/') {
      --pointer_;
    }
  } else if (state_override_ && !url_.host_) {
    url_.path_.emplace_back();
  }
  return Step::next;
}

Parser::Step Parser::path_state(int c) {
  const bool slash = c == '/' || (special_ && c == '\\');
  if (c == kEof || slash || (!state_override_ && (c == '?' || c == '#'))) {
    if (checkers::is_double_dot_segment(buffer_)) {
      shorten_path();
      if (!slash) {
        url_.path_.emplace_back();
      }
    } else if (checkers::is_single_dot_segment(buffer_)) {
      if (!slash) {
        url_.path_.emplace_back();
      }
    } else {
      if (url_.scheme_ == "file" && url_.path_.empty() && checkers::is_windows_drive_letter(buffer_)) {
        buffer_[1] = ':';
      }
      url_.path_.push_back(std::move(buffer_));
    }
    buffer_.clear();
    begin_query_or_fragment(c);
    return Step::next;
  }
  // Take the whole run up to the next delimiter at once.
  const std::string_view text = rest();
  std::size_t length = 1;
  while (length < text.size()) {
    const char next = text[length];
    if (next == '/' || (special_ && next == '\\') || (!state_override_ && (next == '?' || next == '#'))) {
      break;
    }
    ++length;
  }
  append_percent_encoded(buffer_, text.substr(0, length), encode_sets::path);
  pointer_ += static_cast<std::ptrdiff_t>(length) - 1;
  return Step::next;
}

Parser::Step Parser::opaque_path_state(int c) {
  if (c == '?' || c == '#') {
    // Trailing spaces are removed from an opaque path, so that the URL
    // serializes the same once its query and fragment are gone.
    auto& path = *url_.opaque_path_;
    path.erase(path.find_last_not_of(' ') + 1);
    begin_query_or_fragment(c);
  } else if (c != kEof) {
    const std::string_view text = rest();
    std::size_t length = 1;
    while (length < text.size() && text[length] != '?' && text[length] != '#') {
      ++length;
    }
    append_percent_encoded(*url_.opaque_path_, text.substr(0, length), encode_sets::c0_control);
    pointer_ += static_cast<std::ptrdiff_t>(length) - 1;
  }
  return Step::next;
}

Parser::Step Parser::query_state(int c) {
  if ((!state_override_ && c == '#') || c == kEof) {
    append_percent_encoded(*url_.query_, buffer_, special_ ? encode_sets::special_query : encode_sets::query);
    buffer_.clear();
    if (c == '#') {
      url_.fragment_.emplace();
      state_ = State::fragment;
    }
    return Step::next;
  }
  // The query runs to the fragment or the end; read it in one go.
  const std::string_view text = rest();
  const std::size_t hash = state_override_ ? std::string_view::npos : text.find('#');
  const std::size_t length = hash == std::string_view::npos ? text.size() : hash;
  buffer_.append(text.substr(0, length));
  pointer_ += static_cast<std::ptrdiff_t>(length) - 1;
  return Step::next;
}

Parser::Step Parser::fragment_state(int c) {
  if (c != kEof) {
    append_percent_encoded(*url_.fragment_, rest(), encode_sets::fragment);
    pointer_ = static_cast<std::ptrdiff_t>(input_.size()) - 1;
  }
  return Step::next;
}

}  // namespace zenvaro::url
