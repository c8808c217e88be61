#pragma once

// The URL Standard's basic URL parser: a state machine over the input's
// bytes (UTF-8). Every byte of a multi-byte sequence is >= 0x80, so the
// states, which only ever compare with ASCII code points, see such a
// sequence as a run of "other" code points, and percent-encoding a code
// point is percent-encoding its bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/url/url.hpp"

namespace zenvaro::url {

enum class State : std::uint8_t {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  hostname,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

class Parser {
 public:
  // Parses `input` as a new URL, relative to `base` when one is given.
  [[nodiscard]] static std::optional<Url> parse(std::string_view input, const Url* base);

  // Runs the parser on an existing URL, starting in `state_override`, as
  // the API setters do. False means failure; `url` may then be partly
  // changed, so callers work on a copy.
  [[nodiscard]] static bool parse_into(std::string_view input, Url& url, State state_override);

 private:
  enum class Step : std::uint8_t { next, failure, done };
  static constexpr int kEof = -1;

  Parser(std::string_view input, const Url* base, Url& url, std::optional<State> state_override);

  [[nodiscard]] bool run();
  [[nodiscard]] Step dispatch(int c);

  [[nodiscard]] bool at_end() const { return pointer_ >= static_cast<std::ptrdiff_t>(input_.size()); }
  // The input from the current code point on ("remaining" starts one further).
  [[nodiscard]] std::string_view rest() const;
  [[nodiscard]] bool remaining_starts_with(char c) const;
  // Appends the current code point and those after it, up to (not
  // including) the next one that `is_stop` accepts, to the buffer; the states that use
  // it treat every other code point alike.
  template <typename IsStop>
  void append_run(IsStop is_stop) {
    const std::string_view text = rest();
    std::size_t length = 1;
    while (length < text.size() && !is_stop(text[length])) {
      ++length;
    }
    buffer_.append(text.substr(0, length));
    pointer_ += static_cast<std::ptrdiff_t>(length) - 1;
  }
  void set_scheme(std::string scheme);
  void shorten_path();
  void copy_authority_from_base();
  // At "?" or "#": start an empty query or fragment and move to its state.
  bool begin_query_or_fragment(int c);

  // One member per state; each gets the current code point or kEof.
  Step scheme_start_state(int c);
  Step scheme_state(int c);
  Step no_scheme_state(int c);
  Step special_relative_or_authority_state(int c);
  Step path_or_authority_state(int c);
  Step relative_state(int c);
  Step relative_slash_state(int c);
  Step special_authority_slashes_state(int c);
  Step special_authority_ignore_slashes_state(int c);
  Step authority_state(int c);
  Step host_state(int c);
  Step port_state(int c);
  Step file_state(int c);
  Step file_slash_state(int c);
  Step file_host_state(int c);
  Step path_start_state(int c);
  Step path_state(int c);
  Step opaque_path_state(int c);
  Step query_state(int c);
  Step fragment_state(int c);

  std::string_view input_;
  const Url* base_;
  Url& url_;
  std::optional<State> state_override_;
  State state_;
  std::ptrdiff_t pointer_ = 0;
  std::string buffer_;
  bool special_ = false;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
};

}  // namespace zenvaro::url
