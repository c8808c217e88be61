/*
 * Holds the string work behind redirects and the session cookie: cleaning a return path, reading
 * one cookie from a header, and building Set-Cookie values and return links. The functions keep no
 * state and can be called in any order.
 */
#include "web_paths.hpp"

#include "accounts.hpp"
#include "form.hpp"

namespace zenvaro::devservice {
namespace {

bool has_control_character(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x20 || b == 0x7F) {
      return true;
    }
    // U+0080..U+009F are encoded as C2 80..C2 9F.
    if (b == 0xC2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) {
        return true;
      }
    }
  }
  return false;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string safe_return_path(std::string_view text) {
  // Control characters must be refused here, because the loop below copies bytes under 0x20
  // unchanged and a line break would end the Location header early.
  if (text.empty() || text.front() != '/' || text.starts_with("//") || text.starts_with("/\\") ||
      has_control_character(text)) {
    return "/";
  }
  constexpr std::string_view hex = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    // A percent sign is left alone, so a path that is already encoded is not encoded twice. A
    // space, 0x20, becomes %20 from its two half-bytes.
    if (b >= 0x80 || c == ' ' || c == '"' || c == '<' || c == '>' || c == '\\') {
      out += '%';
      out += hex[b >> 4];
      out += hex[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::string> cookie_value(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    const auto semi = header.find(';');
    const std::string_view pair = trim(header.substr(0, semi));
    // The last pair needs its own case: npos + 1 wraps to 0, so the header would never shrink and
    // the loop would not end.
    header = semi == std::string_view::npos ? std::string_view{} : header.substr(semi + 1);
    const auto eq = pair.find('=');
    // The first cookie of that name wins, and pieces without an equals sign are skipped. Splitting
    // at the first one keeps any later equals signs in the value.
    if (eq != std::string_view::npos && trim(pair.substr(0, eq)) == name) {
      return std::string(trim(pair.substr(eq + 1)));
    }
  }
  return std::nullopt;
}

std::string session_cookie_set(std::string_view session) {
  // Max-Age is in seconds: 30 days of 86400 make 2592000.
  return std::string(session_cookie) + "=" + std::string(session) +
         "; Path=/; Max-Age=2592000; Secure; HttpOnly; SameSite=Lax";
}

std::string session_cookie_clear() {
  // Name and Path must match those of the cookie being ended, or the browser keeps the old one;
  // Max-Age=0 expires it at once.
  return std::string(session_cookie) + "=; Path=/; Max-Age=0; Secure; HttpOnly; SameSite=Lax";
}

std::string with_return_to(std::string_view path, std::string_view return_to) {
  // The question mark is always added, so path must not already have a query.
  return std::string(path) + "?" + serialize_form({{"return_to", std::string(return_to)}});
}

}  // namespace zenvaro::devservice
