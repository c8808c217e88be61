#pragma once

// A notification's body as the server should get it: a server that lists
// "body-markup" among its capabilities reads the body as markup, so there
// the characters markup gives a meaning to are escaped and the user sees
// the text as written; any other server gets it unchanged.

#include <string>
#include <string_view>
#include <vector>

namespace zenvaro::shell::gtk {

[[nodiscard]] std::string body_for_server(std::string_view body, const std::vector<std::string>& capabilities);

}  // namespace zenvaro::shell::gtk
