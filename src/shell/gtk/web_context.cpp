#include "shell/gtk/web_context.hpp"

#include "config/config.hpp"
#include "shell/gio/program_folder.hpp"
#include "shell/gtk/asset_scheme.hpp"
#include "shell/gtk/downloads.hpp"
#include "shell/gtk/user_folder.hpp"
#include "support/descriptors/close_on_exec.hpp"

namespace zenvaro::shell::gtk {
namespace {

// The web-process module.
std::string web_extension_folder() {
  return gio::executable_is_in(ZENVARO_BUILD_BIN_DIR) ? ZENVARO_WEB_EXTENSION_BUILD_DIR
                                                      : ZENVARO_WEB_EXTENSION_INSTALL_DIR;
}

}  // namespace

glib::GObjectPtr<WebKitWebContext> make_web_context(const std::string& app_id, const LocalAssets* assets) {
  const std::string data = user_folder(g_get_user_data_dir(), app_id);
  const std::string cache = user_folder(g_get_user_cache_dir(), app_id);
  // WebKit's first object starts its engine in this process, which opens
  // descriptors without close-on-exec; WebKit hands each such descriptor to
  // every process it starts, the network process among the calls below.
  glib::GObjectPtr<WebKitWebsiteDataManager> data_manager(descriptors::closing_on_exec([&] {
    return WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory",
                                                    data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
  }));
  // Without persistent storage the cookie jar lives in memory only.
  const glib::GCharPtr cookie_file(g_build_filename(data.c_str(), "cookies.sqlite", nullptr));
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(data_manager.get()),
                                               cookie_file.get(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

  // One web process serves the launcher and the site: swapping processes on
  // the hand-over to the site would cost a second process start.
  glib::GObjectPtr<WebKitWebContext> context(WEBKIT_WEB_CONTEXT(
      g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data_manager.get(),
                   "process-swap-on-cross-site-navigation-enabled", FALSE, nullptr)));
  webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_WEB_BROWSER);
  // Before the first web process starts; the shell has checked that
  // bubblewrap can start here.
  webkit_web_context_set_sandbox_enabled(context.get(), TRUE);
  register_asset_scheme(context.get(), assets);
  webkit_web_context_set_web_extensions_directory(context.get(), web_extension_folder().c_str());
  save_downloads(context.get(), app_id);
  // The launcher's first request goes to the service: its name is looked up
  // while the web process starts.
  webkit_web_context_prefetch_dns(context.get(), std::string(config::service_host).c_str());
  return context;
}

}  // namespace zenvaro::shell::gtk
