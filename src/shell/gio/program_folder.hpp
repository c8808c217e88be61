#pragma once

// Where the program's own modules are found: beside the executable while it
// runs from its build folder, else where they are installed.

#include <gio/gio.h>

#include "shell/gio/glib_helpers.hpp"

namespace zenvaro::shell::gio {

// Whether this process's executable sits in `folder`.
[[nodiscard]] inline bool executable_is_in(const char* folder) {
  const glib::GCharPtr program(g_file_read_link("/proc/self/exe", nullptr));
  if (program == nullptr) return false;
  const glib::GCharPtr program_folder(g_path_get_dirname(program.get()));
  return g_strcmp0(program_folder.get(), folder) == 0;
}

}  // namespace zenvaro::shell::gio
