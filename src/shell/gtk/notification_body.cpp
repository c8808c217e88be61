/*
 * Escapes in a single pass over the original body, so an ampersand written by one escape is not
 * escaped again.
 */
#include "shell/gtk/notification_body.hpp"

#include <algorithm>

namespace zenvaro::shell::gtk {

std::string body_for_server(std::string_view body, const std::vector<std::string>& capabilities) {
  // The whole name must match: "body-markup-x" does not count, nor does an empty list.
  if (std::find(capabilities.begin(), capabilities.end(), "body-markup") == capabilities.end()) {
    return std::string(body);
  }
  std::string escaped;
  escaped.reserve(body.size());
  for (const char c : body) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

}  // namespace zenvaro::shell::gtk
