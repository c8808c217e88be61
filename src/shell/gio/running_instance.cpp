#include "shell/gio/running_instance.hpp"

#include <gio/gio.h>

#include <climits>
#include <cstdlib>
#include <memory>

#include "shell/gio/glib_helpers.hpp"

namespace zenvaro::shell::gio {
namespace {

using glib::ErrorSlot;
using glib::GCharPtr;
using VariantPtr = std::unique_ptr<GVariant, decltype(&g_variant_unref)>;

// Where the running instance could send text for this command line. The
// program's handler prints nothing, so nothing is exported there.
constexpr const char* command_line_object = "/org/gtk/Application/CommandLine";

GVariant* argument_list(const std::vector<std::string>& arguments) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("aay"));
  for (const std::string& argument : arguments) {
    g_variant_builder_add_value(&builder, g_variant_new_bytestring(argument.c_str()));
  }
  return g_variant_builder_end(&builder);
}

// What GApplication and GtkApplication send along: the working directory and
// the desktop's start-up notification, which lets the running window take
// the focus.
GVariant* platform_data() {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
  const glib::GCharPtr folder(g_get_current_dir());
  g_variant_builder_add(&builder, "{sv}", "cwd", g_variant_new_bytestring(folder.get()));
  if (const char* startup_id = std::getenv("DESKTOP_STARTUP_ID"); startup_id != nullptr && *startup_id != '\0') {
    g_variant_builder_add(&builder, "{sv}", "desktop-startup-id", g_variant_new_string(startup_id));
  }
  if (const char* token = std::getenv("XDG_ACTIVATION_TOKEN"); token != nullptr && *token != '\0') {
    g_variant_builder_add(&builder, "{sv}", "activation-token", g_variant_new_string(token));
  }
  return g_variant_builder_end(&builder);
}

// The object path GApplication exports for an application id.
std::string application_object_path(std::string_view app_id) {
  std::string path = "/";
  for (const char c : app_id) {
    path.push_back(c == '.' ? '/' : c == '-' ? '_' : c);
  }
  return path;
}

}  // namespace

std::optional<int> hand_to_running_instance(GDBusConnection* bus, std::string_view app_id,
                                            const std::vector<std::string>& arguments) {
  const std::string name(app_id);
  if (!g_dbus_is_name(name.c_str())) return std::nullopt;
  // Without auto-start the bus answers at once when nobody owns the name.
  // The wait is as long as GApplication's own: the instance answers once its
  // handler has run.
  glib::ErrorSlot error;
  const VariantPtr reply(g_dbus_connection_call_sync(
      bus, name.c_str(), application_object_path(app_id).c_str(), "org.gtk.Application", "CommandLine",
      g_variant_new("(o@aay@a{sv})", command_line_object, argument_list(arguments), platform_data()),
      G_VARIANT_TYPE("(i)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, INT_MAX, nullptr, error.out()),
      &g_variant_unref);
  if (reply == nullptr) return std::nullopt;
  gint32 status = 0;
  g_variant_get(reply.get(), "(i)", &status);
  return status;
}

}  // namespace zenvaro::shell::gio
