/*
 * Sends a notification as a chain of asynchronous steps: get the session bus, ask the server for
 * its capabilities, then send the notification with a body made to suit them. One heap-allocated
 * Notification travels through the chain as the callbacks' user data. Each callback takes it into
 * a unique_ptr and either releases it to the next call or finishes and lets it be freed, so done
 * runs at most once.
 */
#include "shell/gtk/notifications.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "config/config.hpp"
#include "shell/gio/glib_helpers.hpp"
#include "shell/gtk/notification_body.hpp"

namespace zenvaro::shell::gtk {
namespace {

constexpr const char* server_name = "org.freedesktop.Notifications";
constexpr const char* server_path = "/org/freedesktop/Notifications";
constexpr const char* server_interface = "org.freedesktop.Notifications";

// Holds its own copies of the texts, since the sender returns before they are used. The bus
// reference keeps the connection for the calls that follow.
struct Notification {
  std::string desktop_entry;
  std::string title;
  std::string body;
  std::function<void(bool shown)> done;
  glib::GObjectPtr<GDBusConnection> bus;

  void finish(bool shown) const {
    if (done) {
      done(shown);
    }
  }
};

GVariant* notify_parameters(const Notification& notification, const std::string& body) {
  const std::string app_name(config::product_name);
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE_VARDICT);
  // Lets the server show the program's name and icon from its launcher entry.
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(notification.desktop_entry.c_str()));
  // In order: program name, 0 for replacing no earlier notification, no icon, summary, body, no
  // actions, the hints, and -1 to leave the display time to the server. Building the variant also
  // ends the hints builder. The result is a floating reference, which the D-Bus call takes over.
  return g_variant_new("(susss@as@a{sv}i)", app_name.c_str(), 0U, "", notification.title.c_str(),
                       body.c_str(), g_variant_new_strv(nullptr, 0), g_variant_builder_end(&hints), -1);
}

void notify_done_cb(GObject* bus, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<Notification> notification(static_cast<Notification*>(data));
  glib::ErrorSlot error;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, error.out());
  if (reply != nullptr) {
    g_variant_unref(reply);
  }
  // Only compares the pointer; the reply itself has been released above.
  notification->finish(reply != nullptr);
}

// The server's capabilities decide how the body is sent; a server that does
// not answer gets it as it is.
void capabilities_cb(GObject* bus, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Notification> notification(static_cast<Notification*>(data));
  glib::ErrorSlot error;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, error.out());
  std::vector<std::string> capabilities;
  if (reply != nullptr) {
    GVariantIter* names = nullptr;
    g_variant_get(reply, "(as)", &names);
    // "&s" lends strings that belong to the reply, so each is copied into the vector before the
    // reply is released.
    const gchar* name = nullptr;
    while (g_variant_iter_next(names, "&s", &name)) capabilities.emplace_back(name);
    g_variant_iter_free(names);
    g_variant_unref(reply);
  }
  GVariant* parameters = notify_parameters(*notification, body_for_server(notification->body, capabilities));
  // Fetched before the call because release() empties the unique_ptr, and the order in which a
  // call's arguments are evaluated is not fixed.
  GDBusConnection* connection = notification->bus.get();
  g_dbus_connection_call(connection, server_name, server_path, server_interface, "Notify", parameters,
                         G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &notify_done_cb,
                         notification.release());
}

void bus_ready_cb(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Notification> notification(static_cast<Notification*>(data));
  glib::ErrorSlot error;
  notification->bus.reset(g_bus_get_finish(result, error.out()));
  // Without a bus the chain ends here, and the unique_ptr frees the notification after done has
  // been told.
  if (notification->bus == nullptr) {
    notification->finish(false);
    return;
  }
  GDBusConnection* bus = notification->bus.get();
  // A null parameter stands for a method without arguments. The expected reply type makes a reply
  // of another shape arrive as an error, so capabilities_cb can unpack it unchecked.
  g_dbus_connection_call(bus, server_name, server_path, server_interface, "GetCapabilities", nullptr,
                         G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &capabilities_cb,
                         notification.release());
}

}  // namespace

void send_notification(const std::string& desktop_entry, const std::string& title, const std::string& body,
                       std::function<void(bool shown)> done) {
  // The session bus connection is shared and, once made, handed out at once.
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, &bus_ready_cb,
            new Notification{desktop_entry, title, body, std::move(done), nullptr});
}

}  // namespace zenvaro::shell::gtk
