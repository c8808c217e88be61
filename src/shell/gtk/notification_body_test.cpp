/*
 * Runs each body against three servers: one that lists markup, one that does not, and one with no
 * capabilities at all.
 */
#include "shell/gtk/notification_body.hpp"

#include <gtest/gtest.h>

namespace zenvaro::shell::gtk {
namespace {

TEST(NotificationBody, EscapedOnlyForAServerThatRendersMarkup) {
  const std::vector<std::string> markup = {"actions", "body", "body-hyperlinks", "body-markup"};
  // The last name only begins like the real capability, so a prefix match would fail here.
  const std::vector<std::string> plain = {"actions", "body", "body-hyperlinks", "body-markup-x"};
  struct Case {
    std::string body;
    std::string for_markup;
  };
  // The "&amp;" case shows that text already looking escaped is escaped again, so the user sees it
  // as typed.
  const std::vector<Case> cases = {
      {"Price < $40 & <b>up</b>", "Price &lt; $40 &amp; &lt;b&gt;up&lt;/b&gt;"},
      {"&amp; stays as typed", "&amp;amp; stays as typed"},
      {"<a href=\"https://x.test/\">link</a>", "&lt;a href=\"https://x.test/\"&gt;link&lt;/a&gt;"},
      {"quotes ' \" and \xc3\xa9 pass", "quotes ' \" and \xc3\xa9 pass"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(body_for_server(c.body, markup), c.for_markup) << c.body;
    EXPECT_EQ(body_for_server(c.body, plain), c.body) << c.body;
    EXPECT_EQ(body_for_server(c.body, {}), c.body) << c.body;
  }
}

}  // namespace
}  // namespace zenvaro::shell::gtk
