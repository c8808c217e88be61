/*
 * Answers two questions about the display behind a widget, keeping no state: whether a full-screen
 * request takes effect, and which rectangle the widget's monitor covers.
 */
#include "shell/gtk/window_manager.hpp"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace zenvaro::shell::gtk {

bool window_manager_does_fullscreen([[maybe_unused]] GtkWidget* widget) {
#ifdef GDK_WINDOWING_X11
  GdkScreen* screen = gtk_widget_get_screen(widget);
  // A build with X11 support can still run on Wayland, so the backend is checked at run time.
  if (GDK_IS_X11_SCREEN(screen)) {
    return gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_WM_STATE_FULLSCREEN")) !=
           FALSE;
  }
#endif
  // Wayland compositors always handle it.
  return true;
}

GdkRectangle monitor_area(GtkWidget* widget) {
  GdkDisplay* display = gtk_widget_get_display(widget);
  GdkWindow* window = gtk_widget_get_window(widget);
  GdkMonitor* monitor = window != nullptr ? gdk_display_get_monitor_at_window(display, window)
                                          : gdk_display_get_monitor(display, 0);
  // Stays 0 by 0 when the display reports no monitor.
  GdkRectangle area{0, 0, 0, 0};
  if (monitor != nullptr) {
    gdk_monitor_get_geometry(monitor, &area);
  }
  return area;
}

}  // namespace zenvaro::shell::gtk
