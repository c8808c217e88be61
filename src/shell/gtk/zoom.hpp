#pragma once

// Page zoom from the keyboard (Ctrl with plus, minus or 0) and from Ctrl
// with the mouse wheel.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace zenvaro::shell::gtk {

// The zoom level one step in `direction` (+1 in, -1 out) from `current`,
// along the steps browsers use.
[[nodiscard]] double zoom_step(double current, int direction);

// Smooth scrolling (touchpads, high-resolution wheels) reports many small
// deltas; one zoom step takes as much movement as one wheel notch (a delta of
// 1), so a flick moves a few steps rather than one step per event.
class ScrollZoom {
 public:
  // Adds a vertical delta (negative: up, towards zooming in) and answers the
  // whole steps it completes: positive to zoom in, negative to zoom out.
  // Turning round drops what was gathered in the other direction.
  [[nodiscard]] int add(double delta_y);
  // The gesture ended: what did not make a whole step is dropped.
  void reset() { gathered_ = 0.0; }

 private:
  double gathered_ = 0.0;
};

// Binds the zoom keys in `accelerators` and the Ctrl-wheel on `web_view`.
void enable_zoom(GtkAccelGroup* accelerators, WebKitWebView* web_view);

}  // namespace zenvaro::shell::gtk
