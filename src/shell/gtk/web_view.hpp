#pragma once

// The window's web view and the bridge from its signals to the behaviour's
// hooks: navigation and new-window decisions, loads, titles, and the
// refusal of anything that would open a second window; what cannot be shown
// is handed to the downloads.

#include <cstdint>
#include <string>

#include <webkit2/webkit2.h>

#include "shell/shell.hpp"

namespace zenvaro::shell::gtk {

// A new (floating) web view on `context`.
[[nodiscard]] WebKitWebView* make_web_view(WebKitWebContext* context);

// Starts the view's first load, which launches the web process. WebKit
// sets up the display's EGL for it on this thread first.
void start_first_load(WebKitWebView* web_view, const std::string& address);

// Loads an address the program asked for: its navigation is the window's
// own, not a document's.
void load_address(WebKitWebView* web_view, const std::string& address);

// What shows where the page has not painted.
void set_ground(WebKitWebView* web_view, std::uint32_t background_rgb);

// Calls `hooks` from the web view's signals until detach_hooks; `hooks` must
// outlive that.
void attach_hooks(WebKitWebView* web_view, const WindowHooks* hooks);
void detach_hooks(WebKitWebView* web_view);

}  // namespace zenvaro::shell::gtk
