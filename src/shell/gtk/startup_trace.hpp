#pragma once

// With phase tracing on (support/trace), records the window's start-up
// phases that only the window and its web view see: the window's first
// frame, the web process up, the launcher's first paint and its probe, the
// site requested and loaded.

#include <webkit2/webkit2.h>

namespace zenvaro::shell::gtk {

// Does nothing unless tracing is on. Call before the first load.
void trace_start_up(WebKitWebView* web_view);

// Records the window's first frame. Does nothing unless tracing is on.
void trace_window_painted(GtkWidget* window);

}  // namespace zenvaro::shell::gtk
