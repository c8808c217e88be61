/*
 * Converts between urlencoded text and a list of pairs that keeps order and duplicates. Parsing
 * cuts at "&" and "=" before it decodes, so an encoded separator stays inside its name or value.
 * Serializing replaces invalid UTF-8 first and then encodes the text between spaces.
 */
#include "support/url/form_urlencoded.hpp"

#include <algorithm>

#include "support/url/percent_encoding.hpp"
#include "support/url/unicode.hpp"

namespace zenvaro::url {

namespace {

// "+" reads as a space, then percent-decode and UTF-8 decode without BOM.
std::string decode_form_component(std::string_view bytes) {
  std::string plus_as_space(bytes);
  // Has to run before percent-decoding: "a+b" becomes "a b", while the plus that "%2B" decodes to
  // is kept.
  std::replace(plus_as_space.begin(), plus_as_space.end(), '+', ' ');
  return unicode::replace_invalid_utf8(percent_decode(plus_as_space));
}

void append_form_component(std::string& out, std::string_view text) {
  const std::string valid = unicode::replace_invalid_utf8(text);
  std::size_t start = 0;
  for (std::size_t space = valid.find(' '); space != std::string::npos; space = valid.find(' ', start)) {
    // Encodes the run before each space and writes "+" for the space itself; the text after the
    // last space is left for the call below the loop.
    append_percent_encoded(out, std::string_view(valid).substr(start, space - start), encode_sets::form_urlencoded);
    out.push_back('+');
    start = space + 1;
  }
  append_percent_encoded(out, std::string_view(valid).substr(start), encode_sets::form_urlencoded);
}

}  // namespace

FormPairs parse_form(std::string_view input) {
  FormPairs pairs;
  std::size_t start = 0;
  while (start <= input.size()) {
    const auto amp = input.find('&', start);
    const std::size_t end = amp == std::string_view::npos ? input.size() : amp;
    const std::string_view sequence = input.substr(start, end - start);
    if (!sequence.empty()) {
      const auto equals = sequence.find('=');
      // Without "=", equals is npos and the whole piece is the name: "a" gives {"a", ""}, while
      // "a=b=c" gives {"a", "b=c"}.
      const std::string_view name = sequence.substr(0, equals);
      const std::string_view value =
          equals == std::string_view::npos ? std::string_view() : sequence.substr(equals + 1);
      pairs.emplace_back(decode_form_component(name), decode_form_component(value));
    }
    // After the last piece end is input.size(), so start moves one past it and ends the loop.
    start = end + 1;
  }
  return pairs;
}

std::string serialize_form(const FormPairs& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (!out.empty()) {  // every pair writes at least "="
      out.push_back('&');
    }
    append_form_component(out, name);
    out.push_back('=');
    append_form_component(out, value);
  }
  return out;
}

std::optional<std::string> first_form_value(const FormPairs& pairs, std::string_view name) {
  const auto it = std::find_if(pairs.begin(), pairs.end(), [name](const auto& pair) { return pair.first == name; });
  if (it == pairs.end()) {
    return std::nullopt;
  }
  return it->second;
}

}  // namespace zenvaro::url
