#pragma once

// The window's web view and the bridge from its signals to the behaviour's
// hooks: navigation and new-window decisions, loads, titles, and the
// refusal of anything that would open a second window; what cannot be shown
// is handed to the downloads.

#include <cstdint>

#include <webkit2/webkit2.h>

#include "shell/shell.hpp"

namespace zenvaro::shell::gtk {

// Sent by the web-process module once it watches a page: the web process is up.
inline constexpr char guard_ready_message[] = "top-level-guard-ready";

// A new (floating) web view on `context` whose ground is `background_rgb`.
[[nodiscard]] WebKitWebView* make_web_view(WebKitWebContext* context, std::uint32_t background_rgb);

// Calls `hooks` from the web view's signals until detach_hooks; `hooks` must
// outlive that.
void attach_hooks(WebKitWebView* web_view, const WindowHooks* hooks);
void detach_hooks(WebKitWebView* web_view);

}  // namespace zenvaro::shell::gtk
