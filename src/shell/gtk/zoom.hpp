#pragma once

// Page zoom from the keyboard (Ctrl with plus, minus or 0) and from Ctrl
// with the mouse wheel.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace zenvaro::shell::gtk {

// The zoom level one step in `direction` (+1 in, -1 out) from `current`,
// along the steps browsers use.
[[nodiscard]] double zoom_step(double current, int direction);

// Binds the zoom keys in `accelerators` and the Ctrl-wheel on `web_view`.
void enable_zoom(GtkAccelGroup* accelerators, WebKitWebView* web_view);

}  // namespace zenvaro::shell::gtk
