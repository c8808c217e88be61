/*
 * Builds the HTML document that surrounds a page's content, and formats prices for it. render_page
 * appends the parts to one string in document order: head with inline style, navigation, sign-in
 * state, the caller's content, footer and an optional script. Text such as the title and the
 * e-mail address is escaped on the way in, while the content and the script go in exactly as
 * given.
 */
#include "page_layout.hpp"

#include "encoding.hpp"
#include "web_paths.hpp"

namespace zenvaro::devservice {
namespace {

// Sent inside each page, so a page needs no stylesheet request. The muted, error, stack and
// secondary classes are used by the page builders, so renaming one here means changing their
// markup too.
constexpr std::string_view style =
    ":root{color-scheme:dark}"
    "html,body{margin:0;min-height:100%;background:#05070f;color:#eaf2ff;"
    "font:16px/1.5 'Segoe UI',system-ui,sans-serif}"
    "a{color:#3df5ff}"
    "header{display:flex;gap:24px;align-items:center;padding:12px 24px;border-bottom:1px solid #1a2238}"
    "header nav{display:flex;gap:16px;flex-wrap:wrap;flex:1}"
    "header nav a,.who a{text-decoration:none}"
    ".brand{font-weight:600;letter-spacing:.06em;text-transform:uppercase;text-decoration:none}"
    ".who{color:#a9b7d8}"
    "main{max-width:56rem;margin:0 auto;padding:24px}"
    "footer{padding:24px;color:#a9b7d8;text-align:center;border-top:1px solid #1a2238}"
    "table{border-collapse:collapse;width:100%}td,th{padding:6px 8px;border-bottom:1px solid #1a2238;text-align:left}"
    "input{font:inherit;padding:8px;border-radius:8px;border:1px solid #2a3658;background:#0b1020;color:#eaf2ff}"
    "button,.button{font:inherit;font-weight:600;padding:10px 20px;border:0;border-radius:10px;"
    "background:#3df5ff;color:#021014;cursor:pointer;text-decoration:none;display:inline-block}"
    "button.secondary{background:#1a2238;color:#eaf2ff}"
    "form.stack{display:grid;gap:12px;max-width:22rem}"
    ".muted{color:#a9b7d8}.error{color:#ff8a8a}";

constexpr std::string_view nav_links[][2] = {
    {"/search", "Search"},
    {"/sets", "Sets"},
    {"/collection", "Collection"},
    {"/collection/watchlist", "Watchlist"},
    {"/collection/alerts", "Price alerts"},
    {"/account", "Account"},
    {"/about", "About"},
};

}  // namespace

// main_html must be finished HTML, with any outside text in it already escaped. The title is plain
// text and is escaped here, so escaping it beforehand would show the entities to the reader.
std::string render_page(const PageFrame& frame, std::string_view title, std::string_view main_html) {
  std::string html;
  // 4096 bytes is an allowance for the frame around the content. It only saves reallocations; the
  // string still grows past it when needed.
  html.reserve(4096 + main_html.size());
  html += "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">";
  html += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">";
  html += "<title>" + html_escape(title) + " · Zenvaro</title><style>";
  html += style;
  html += "</style></head><body><header><a class=\"brand\" href=\"/\">Zenvaro</a><nav>";
  for (const auto& link : nav_links) {
    html += "<a href=\"" + std::string(link[0]) + "\">" + std::string(link[1]) + "</a>";
  }
  html += "</nav><div class=\"who\">";
  if (frame.signed_in_email) {
    html += html_escape(*frame.signed_in_email) + " · <a href=\"/auth/logout\">Sign out</a>";
  } else {
    // The page's own path travels in the link so that sign-in can lead back here. Escaping comes
    // last, over the complete address, because it is placed in an attribute.
    html += "<a href=\"" + html_escape(with_return_to("/signin", frame.path)) + "\">Sign in</a>";
  }
  html += "</div></header><main>";
  html += main_html;
  html += "</main><footer><a href=\"/about\">About the data</a> · <a href=\"/privacy\">Privacy</a> · ";
  html += "<a href=\"/terms\">Terms</a> · <a href=\"mailto:support@" + html_escape(frame.host) +
          "\">Contact support</a> · <a href=\"/download/windows/latest.json\">Windows app</a></footer>";
  if (!frame.script.empty()) {
    // Placed after the content, so the script finds the page's elements already parsed.
    html += "<script>" + frame.script + "</script>";
  }
  html += "</body></html>";
  return html;
}

// Takes whole cents of zero or more and uses integer arithmetic, so nothing is rounded. The
// remainder is padded to two digits: 105 leaves 5, which becomes "05", and the result is "$1.05".
std::string format_price(int cents) {
  std::string fraction = std::to_string(cents % 100);
  if (fraction.size() < 2) {
    fraction.insert(0, "0");
  }
  return "$" + std::to_string(cents / 100) + "." + fraction;
}

}  // namespace zenvaro::devservice
