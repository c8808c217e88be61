/*
 * Moves a web view's zoom along a fixed list of levels, from the keyboard and from Ctrl-scrolling.
 * Both ways end in zoom_by, which reads the present level from the view and asks zoom_step for the
 * next, so no copy of the level is kept here; only the reset key sets its level directly. Smooth
 * scrolling first passes through a ScrollZoom, which holds the movement not yet worth a step.
 * enable_zoom connects it all and ties that object's lifetime to the view.
 */
#include "shell/gtk/zoom.hpp"

#include <array>
#include <cmath>

#include "shell/gio/glib_helpers.hpp"

namespace zenvaro::shell::gtk {
namespace {

// Must stay in ascending order: zoom_step takes the first larger level from the front or the first
// smaller one from the back, and the two ends are its limits.
constexpr std::array<double, 15> zoom_levels = {0.3, 0.5, 0.67, 0.8, 0.9, 1.0, 1.1, 1.25,
                                                1.5, 1.75, 2.0, 2.5, 3.0, 4.0, 5.0};
// Levels closer than this count as equal, so rounding never skips a step.
constexpr double level_tolerance = 0.005;

void zoom_by(WebKitWebView* web_view, int direction) {
  webkit_web_view_set_zoom_level(web_view, zoom_step(webkit_web_view_get_zoom_level(web_view), direction));
}

gboolean zoom_in_cb(GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer web_view) {
  zoom_by(WEBKIT_WEB_VIEW(web_view), 1);
  // TRUE marks the key as handled, so it goes no further.
  return TRUE;
}

gboolean zoom_out_cb(GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer web_view) {
  zoom_by(WEBKIT_WEB_VIEW(web_view), -1);
  return TRUE;
}

gboolean zoom_reset_cb(GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer web_view) {
  webkit_web_view_set_zoom_level(WEBKIT_WEB_VIEW(web_view), 1.0);
  return TRUE;
}

gboolean scroll_event_cb(GtkWidget* widget, GdkEventScroll* event, gpointer data) {
  // The mask leaves out Caps Lock and Num Lock, which therefore do not disturb the test. Ctrl
  // together with Shift or Alt is not equal to Ctrl alone, and such an event passes on to the
  // page.
  if ((event->state & gtk_accelerator_get_default_mod_mask()) != GDK_CONTROL_MASK) {
    return FALSE;
  }
  auto* gathered = static_cast<ScrollZoom*>(data);
  int steps = 0;
  if (event->direction == GDK_SCROLL_UP) {
    steps = 1;
  } else if (event->direction == GDK_SCROLL_DOWN) {
    steps = -1;
  } else if (event->direction == GDK_SCROLL_SMOOTH) {
    steps = gathered->add(event->delta_y);
    // Checked after add, so that a delta in the stop event itself still counts before the rest is
    // dropped.
    if (gdk_event_is_scroll_stop_event(reinterpret_cast<GdkEvent*>(event)) != FALSE) {
      gathered->reset();
    }
  }
  // At most one of the two loops runs. Each round starts from the level the last one set: three
  // steps in from 1.0 pass 1.1 and 1.25 and end at 1.5.
  for (; steps > 0; --steps) {
    zoom_by(WEBKIT_WEB_VIEW(widget), 1);
  }
  for (; steps < 0; ++steps) {
    zoom_by(WEBKIT_WEB_VIEW(widget), -1);
  }
  // Ctrl-wheel never scrolls the page.
  return TRUE;
}

void free_scroll_zoom(gpointer data) { delete static_cast<ScrollZoom*>(data); }

void bind(GtkAccelGroup* accelerators, guint key, GCallback handler, WebKitWebView* web_view) {
  // The closure keeps the view as a plain pointer and takes no reference, so the view has to live
  // as long as the keys can fire.
  gtk_accel_group_connect(accelerators, key, GDK_CONTROL_MASK, GtkAccelFlags{},
                          g_cclosure_new(handler, web_view, nullptr));
}

}  // namespace

int ScrollZoom::add(double delta_y) {
  // Both comparisons are strict, so an event with a delta of 0 leaves the gathered movement alone.
  if ((delta_y < 0.0 && gathered_ > 0.0) || (delta_y > 0.0 && gathered_ < 0.0)) {
    gathered_ = 0.0;
  }
  gathered_ += delta_y;
  // A notch's delta is 1; allow for rounding in deltas that add up to it.
  constexpr double notch = 1.0 - 1e-9;
  int steps = 0;
  // What is left after the whole steps stays for the next event: -2.5 gives two steps in and keeps
  // -0.5.
  while (gathered_ <= -notch) {
    gathered_ += 1.0;
    ++steps;
  }
  while (gathered_ >= notch) {
    gathered_ -= 1.0;
    --steps;
  }
  return steps;
}

// From 1.2, which is not in the list, a step in gives 1.25 and a step out 1.1. A direction of 0 is
// treated as out.
double zoom_step(double current, int direction) {
  if (direction > 0) {
    for (const double level : zoom_levels) {
      // At 1.097 the limit is 1.102, so 1.1 is passed over as the present level and 1.25 is
      // returned.
      if (level > current + level_tolerance) {
        return level;
      }
    }
    return zoom_levels.back();
  }
  for (auto level = zoom_levels.rbegin(); level != zoom_levels.rend(); ++level) {
    if (*level < current - level_tolerance) {
      return *level;
    }
  }
  return zoom_levels.front();
}

void enable_zoom(GtkAccelGroup* accelerators, WebKitWebView* web_view) {
  // On many layouts plus is Shift with the equals key, so binding equal too makes Ctrl with that
  // key work without Shift. The keypad keys have key values of their own.
  for (const guint key : {GDK_KEY_plus, GDK_KEY_equal, GDK_KEY_KP_Add}) {
    bind(accelerators, key, glib::to_gcallback(&zoom_in_cb), web_view);
  }
  for (const guint key : {GDK_KEY_minus, GDK_KEY_KP_Subtract}) {
    bind(accelerators, key, glib::to_gcallback(&zoom_out_cb), web_view);
  }
  for (const guint key : {GDK_KEY_0, GDK_KEY_KP_0}) {
    bind(accelerators, key, glib::to_gcallback(&zoom_reset_cb), web_view);
  }
  auto* gathered = new ScrollZoom;
  // The view owns the ScrollZoom and frees it at its own end; the signal handler below only
  // borrows the pointer.
  g_object_set_data_full(G_OBJECT(web_view), "zenvaro-scroll-zoom", gathered, &free_scroll_zoom);
  glib::connect_signal(web_view, "scroll-event", &scroll_event_cb, gathered);
}

}  // namespace zenvaro::shell::gtk
