#pragma once

// The web context shared by the program's windows, set up for one site.

#include <string>

#include <webkit2/webkit2.h>

#include "shell/application.hpp"
#include "shell/gio/glib_helpers.hpp"

namespace zenvaro::shell::gtk {

// Keeps cookies and site data under the user's data and cache folders named
// after `app_id`, serves the local asset origin, saves downloads in the
// user's download folder and looks the service's name up ahead of the first
// request. `assets` (may be null: nothing is found) must outlive the context.
[[nodiscard]] glib::GObjectPtr<WebKitWebContext> make_web_context(const std::string& app_id, const LocalAssets* assets);

}  // namespace zenvaro::shell::gtk
