#include "shell/gtk/window_icon.hpp"

#include <string_view>
#include <utility>

#include <gtk/gtk.h>

#include "shell/gtk/compat.hpp"
#include "shell/gtk/icon_svg.hpp"

namespace zenvaro::shell::gtk {
namespace {

constexpr int embedded_icon_size = 256;

void set_default_window_icon(const std::string& icon_name) {
  if (gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), icon_name.c_str())) {
    gtk_window_set_default_icon_name(icon_name.c_str());
    return;
  }
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("svg", nullptr));
  if (loader == nullptr) {
    return;
  }
  gdk_pixbuf_loader_set_size(loader.get(), embedded_icon_size, embedded_icon_size);
  const std::string_view svg = icon_svg;
  const bool written =
      gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(svg.data()), svg.size(), nullptr) != FALSE;
  // A loader must be closed even after a failed write.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr) != FALSE;
  if (written && closed) {
    gtk_window_set_default_icon(gdk_pixbuf_loader_get_pixbuf(loader.get()));
  }
}

gboolean set_icon_cb(gpointer icon_name) {
  set_default_window_icon(*static_cast<std::string*>(icon_name));
  return G_SOURCE_REMOVE;
}

void free_icon_name_cb(gpointer icon_name) { delete static_cast<std::string*>(icon_name); }

}  // namespace

void set_default_window_icon_when_idle(std::string icon_name) {
  g_idle_add_full(G_PRIORITY_LOW, &set_icon_cb, new std::string(std::move(icon_name)), &free_icon_name_cb);
}

}  // namespace zenvaro::shell::gtk
