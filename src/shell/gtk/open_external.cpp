/*
 * Looks up the handler for the address's scheme first, because the launch itself is asynchronous
 * and its outcome comes too late for the return value.
 */
#include "shell/gtk/open_external.hpp"

#include <gdk/gdk.h>
#include <gio/gio.h>

#include "shell/gio/glib_helpers.hpp"

namespace zenvaro::shell::gtk {
namespace {

// The launch has already been handed over; a late failure is not reported.
void launched_cb(GObject*, GAsyncResult* result, gpointer) {
  // The finish call collects the result, and the error it may set is dropped with the slot.
  glib::ErrorSlot error;
  g_app_info_launch_default_for_uri_finish(result, error.out());
}

}  // namespace

bool open_with_default_handler(const std::string& address) {
  const glib::GCharPtr scheme(g_uri_parse_scheme(address.c_str()));
  // Text without a scheme, such as a bare file name, ends here.
  if (scheme == nullptr) {
    return false;
  }
  glib::GObjectPtr<GAppInfo> handler(g_app_info_get_default_for_uri_scheme(scheme.get()));
  if (handler == nullptr) {
    return false;
  }
  GdkDisplay* display = gdk_display_get_default();
  // Without a display the context stays null and the launch goes ahead without one.
  glib::GObjectPtr<GdkAppLaunchContext> context(display != nullptr ? gdk_display_get_app_launch_context(display) : nullptr);
  g_app_info_launch_default_for_uri_async(address.c_str(), G_APP_LAUNCH_CONTEXT(context.get()), nullptr,
                                          &launched_cb, nullptr);
  return true;
}

}  // namespace zenvaro::shell::gtk
