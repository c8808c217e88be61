/*
 * Reads and writes form-encoded text as a list of name and value pairs, and finds the query part
 * of a request target. The list keeps order and repeated names, so a caller can take the first
 * value of a name and also ask how often the name came. Text is split into pairs before it is
 * decoded, and encoded before it is joined, so separators inside values survive both ways.
 */
#include "form.hpp"

#include <algorithm>

namespace zenvaro::devservice {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      // Both digits must exist and be hex: "%41" becomes "A", while "%4" and "%zz" stay as they
      // are. The loop skips the two digits only after a valid escape.
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
               hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

void encode_into(std::string& out, std::string_view text) {
  constexpr std::string_view hex = "0123456789ABCDEF";
  for (const char c : text) {
    // Made unsigned so that bytes from 0x80 up give table indexes from 0 to 15: 0xE9 is written as
    // "%E9".
    const auto b = static_cast<unsigned char>(c);
    const bool safe = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                      b == '*' || b == '-' || b == '.' || b == '_';
    if (safe) {
      out += c;
    } else if (b == ' ') {
      out += '+';
    } else {
      out += '%';
      out += hex[b >> 4];
      out += hex[b & 15];
    }
  }
}

}  // namespace

FormFields parse_form(std::string_view text) {
  FormFields fields;
  while (!text.empty()) {
    const auto amp = text.find('&');
    const std::string_view pair = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
    // Empty pieces are skipped, so "a=1&&b" gives a with "1" and b with an empty value.
    if (pair.empty()) {
      continue;
    }
    const auto eq = pair.find('=');
    if (eq == std::string_view::npos) {
      fields.emplace_back(decode(pair), std::string{});
    } else {
      // Only the first "=" separates; "a=b=c" gives the value "b=c". Decoding after the split
      // keeps "%26" and "%3D" as data.
      fields.emplace_back(decode(pair.substr(0, eq)), decode(pair.substr(eq + 1)));
    }
  }
  return fields;
}

std::string serialize_form(const FormFields& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    // Even a pair with empty name and value writes "=", so out is empty only before the first
    // pair.
    if (!out.empty()) {
      out += '&';
    }
    encode_into(out, name);
    out += '=';
    encode_into(out, value);
  }
  return out;
}

std::optional<std::string> first_value(const FormFields& fields, std::string_view name) {
  const auto it = std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.first == name; });
  if (it == fields.end()) {
    return std::nullopt;
  }
  return it->second;
}

std::size_t count_of(const FormFields& fields, std::string_view name) {
  return static_cast<std::size_t>(
      std::count_if(fields.begin(), fields.end(), [&](const auto& f) { return f.first == name; }));
}

// The result is a view into target and must not outlive its text.
std::string_view query_of(std::string_view target) {
  const auto q = target.find('?');
  if (q == std::string_view::npos) {
    return {};
  }
  std::string_view query = target.substr(q + 1);
  // A fragment never reaches a server, but a hand-written request might carry one.
  return query.substr(0, query.find('#'));
}

}  // namespace zenvaro::devservice
