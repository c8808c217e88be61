/*
 * Builds the page in one string: fixed markup, the title in two places, the inline style, then the
 * paragraph text once it has been through the escaper.
 */
#include "oauth/callback_page.hpp"

namespace zenvaro::oauth {

namespace {

// Inline because the answer's Content-Security-Policy allows inline styles and no other source, so
// a linked stylesheet would not load.
constexpr std::string_view page_style =
    "body{margin:0;min-height:100vh;display:grid;place-items:center;background:#05070f;color:#eaf2ff;"
    "font:16px/1.5 'Segoe UI',system-ui,sans-serif}"
    "main{max-width:32rem;padding:2rem;text-align:center}"
    "h1{font-size:1.4rem;color:#3df5ff;letter-spacing:.04em}";

}  // namespace

std::string escape_page_text(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  // One pass into a separate string: the "&" of an added "&lt;" is never read again as input.
  for (const char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      default: escaped += c; break;
    }
  }
  return escaped;
}

std::string callback_page(std::string_view title, std::string_view text) {
  std::string page = "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
                     "<meta name=\"viewport\" content=\"width=device-width\"><title>";
  page += title;
  page += "</title><style>";
  page += page_style;
  page += "</style></head><body><main><h1>";
  page += title;
  page += "</h1><p>";
  page += escape_page_text(text);
  page += "</p></main></body></html>";
  return page;
}

}  // namespace zenvaro::oauth
