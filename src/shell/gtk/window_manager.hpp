#pragma once

// What the desktop's window manager does for the program's windows, and
// what the program does itself where there is none.

#include <gtk/gtk.h>

namespace zenvaro::shell::gtk {

// Whether asking for full screen has an effect: under X11 only a window
// manager that supports the EWMH full-screen state makes a window full
// screen (a bare X server, as in a test session, has none).
[[nodiscard]] bool window_manager_does_fullscreen(GtkWidget* widget);

// The area of the monitor that shows `widget`'s window (the first monitor
// while the window is not on screen), in logical pixels.
[[nodiscard]] GdkRectangle monitor_area(GtkWidget* widget);

}  // namespace zenvaro::shell::gtk
