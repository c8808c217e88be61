/*
 * Sets the default window icon from a low-priority idle callback that runs once on the main loop.
 * The callback prefers a name the icon theme knows and otherwise decodes the embedded PNG; either
 * way it updates both the default for later windows and the windows already open. If decoding
 * fails, the icons stay as they were.
 */
#include "shell/gtk/window_icon.hpp"

#include <functional>
#include <utility>

#include <gtk/gtk.h>

#include "shell/gio/glib_helpers.hpp"
#include "shell/gtk/icon_png.hpp"

namespace zenvaro::shell::gtk {
namespace {

// GTK gives a new default icon only to windows realized after it is set, so
// the windows already open get it too.
void apply_to_open_windows(const std::function<void(GtkWindow*)>& apply) {
  // The caller owns the list but not the windows in it, so only the list is freed.
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr; item = item->next) {
    apply(GTK_WINDOW(item->data));
  }
  g_list_free(windows);
}

void set_default_window_icon(const std::string& icon_name) {
  if (gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), icon_name.c_str())) {
    gtk_window_set_default_icon_name(icon_name.c_str());
    apply_to_open_windows([&icon_name](GtkWindow* window) { gtk_window_set_icon_name(window, icon_name.c_str()); });
    return;
  }
  glib::GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (loader == nullptr) {
    return;
  }
  const bool written = gdk_pixbuf_loader_write(loader.get(), icon_png, sizeof icon_png, nullptr) != FALSE;
  // A loader must be closed even after a failed write.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr) != FALSE;
  if (written && closed) {
    // The loader owns this pixbuf; GTK takes its own references, so the icon outlives the loader.
    GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader.get());
    gtk_window_set_default_icon(icon);
    apply_to_open_windows([icon](GtkWindow* window) { gtk_window_set_icon(window, icon); });
  }
}

gboolean set_icon_cb(gpointer icon_name) {
  set_default_window_icon(*static_cast<std::string*>(icon_name));
  // Removing the source makes GLib call free_icon_name_cb, which deletes the string.
  return G_SOURCE_REMOVE;
}

void free_icon_name_cb(gpointer icon_name) { delete static_cast<std::string*>(icon_name); }

}  // namespace

void set_default_window_icon_when_idle(std::string icon_name) {
  g_idle_add_full(G_PRIORITY_LOW, &set_icon_cb, new std::string(std::move(icon_name)), &free_icon_name_cb);
}

}  // namespace zenvaro::shell::gtk
