#pragma once

// Questions put to a web view whose answers arrive later on the main
// thread: page scripts and the cookies held for an address.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>

namespace zenvaro::shell::gtk {

using ScriptDone = std::function<void(std::optional<std::string> json)>;
using CookieNamesDone = std::function<void(std::optional<std::vector<std::string>> names)>;

// Runs `script` in the page's main world. `done` (may be empty) receives the
// completion value as JSON ("null" for undefined), or nothing when the script
// threw or its value cannot be written as JSON.
void evaluate_in_page(WebKitWebView* web_view, const std::string& script, ScriptDone done);

void read_cookie_names(WebKitWebView* web_view, const std::string& address, CookieNamesDone done);

}  // namespace zenvaro::shell::gtk
