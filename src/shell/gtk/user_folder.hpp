#pragma once

// The program's own folder below one of the user's base folders (data,
// cache), where WebKit keeps what it stores for the site.

#include <string>

#include <glib.h>

#include "shell/gio/glib_helpers.hpp"

namespace zenvaro::shell::gtk {

inline std::string user_folder(const gchar* base, const std::string& app_id) {
  const glib::GCharPtr path(g_build_filename(base, app_id.c_str(), nullptr));
  return path.get();
}

}  // namespace zenvaro::shell::gtk
