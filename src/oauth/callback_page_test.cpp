/*
 * Pins the exact bytes of the whole page and of the HTTP answer around a body, and checks how
 * markup characters in title and text come out. The expected strings are written out in full, so a
 * change to the markup, the style or the order of the headers has to be made here too.
 */
#include "oauth/callback_page.hpp"

#include <gtest/gtest.h>

#include <string>

#include "oauth/callback_answer.hpp"

namespace zenvaro::oauth {
namespace {

TEST(CallbackPage, WholeDocument) {
  EXPECT_EQ(callback_page("Signed in to Zenvaro", "You're done."),
            "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
            "<meta name=\"viewport\" content=\"width=device-width\"><title>Signed in to Zenvaro</title>"
            "<style>body{margin:0;min-height:100vh;display:grid;place-items:center;background:#05070f;"
            "color:#eaf2ff;font:16px/1.5 'Segoe UI',system-ui,sans-serif}main{max-width:32rem;padding:2rem;"
            "text-align:center}h1{font-size:1.4rem;color:#3df5ff;letter-spacing:.04em}</style></head>"
            "<body><main><h1>Signed in to Zenvaro</h1><p>You're done.</p></main></body></html>");
}

TEST(CallbackPage, TextIsEscapedTitleIsNot) {
  // The text ends in a ready-made reference, which gets no special treatment: "&lt;" becomes
  // "&amp;lt;", so the browser shows it as typed.
  const std::string page = callback_page("A <b>", "1 < 2 & \"3\" > 0 isn't &lt;");
  EXPECT_NE(page.find("<title>A <b></title>"), std::string::npos);
  EXPECT_NE(page.find("<h1>A <b></h1>"), std::string::npos);
  EXPECT_NE(page.find("<p>1 &lt; 2 &amp; &quot;3&quot; &gt; 0 isn't &amp;lt;</p>"), std::string::npos);
}

TEST(CallbackPage, AnswerHeadCarriesTheBodyLength) {
  // Four characters but five bytes, since the last one takes two in UTF-8; Content-Length has to
  // count bytes.
  const std::string body = "caf\xC3\xA9";
  EXPECT_EQ(http_answer("418 Teapot", body),
            "HTTP/1.1 418 Teapot\r\n"
            "Content-Type: text/html; charset=utf-8\r\n"
            "Content-Length: 5\r\n"
            "Cache-Control: no-store\r\n"
            "Referrer-Policy: no-referrer\r\n"
            "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'\r\n"
            "Connection: close\r\n"
            "\r\n"
            "caf\xC3\xA9");
}

}  // namespace
}  // namespace zenvaro::oauth
