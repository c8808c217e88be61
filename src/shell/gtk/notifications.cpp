#include "shell/gtk/notifications.hpp"

#include <functional>
#include <memory>

#include <gio/gio.h>

#include "config/config.hpp"
#include "shell/gio/glib_helpers.hpp"

namespace zenvaro::shell::gtk {
namespace {

struct Notification {
  std::string desktop_entry;
  std::string title;
  std::string body;
  std::function<void(bool shown)> done;

  void finish(bool shown) const {
    if (done) {
      done(shown);
    }
  }
};

GVariant* notify_parameters(const Notification& notification) {
  const std::string app_name(config::product_name);
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE_VARDICT);
  // Lets the server show the program's name and icon from its launcher entry.
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(notification.desktop_entry.c_str()));
  return g_variant_new("(susss@as@a{sv}i)", app_name.c_str(), 0U, "", notification.title.c_str(),
                       notification.body.c_str(), g_variant_new_strv(nullptr, 0), g_variant_builder_end(&hints), -1);
}

void notify_done_cb(GObject* bus, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<Notification> notification(static_cast<Notification*>(data));
  glib::ErrorSlot error;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, error.out());
  if (reply != nullptr) {
    g_variant_unref(reply);
  }
  notification->finish(reply != nullptr);
}

void bus_ready_cb(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Notification> notification(static_cast<Notification*>(data));
  glib::ErrorSlot error;
  glib::GObjectPtr<GDBusConnection> bus(g_bus_get_finish(result, error.out()));
  if (bus == nullptr) {
    notification->finish(false);
    return;
  }
  GVariant* parameters = notify_parameters(*notification);
  g_dbus_connection_call(bus.get(), "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                         "org.freedesktop.Notifications", "Notify", parameters, G_VARIANT_TYPE("(u)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &notify_done_cb, notification.release());
}

}  // namespace

void send_notification(const std::string& desktop_entry, const std::string& title, const std::string& body,
                       std::function<void(bool shown)> done) {
  // The session bus connection is shared and, once made, handed out at once.
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, &bus_ready_cb,
            new Notification{desktop_entry, title, body, std::move(done)});
}

}  // namespace zenvaro::shell::gtk
