#pragma once

// The icon every window of the program shows.

#include <string>

namespace zenvaro::shell::gtk {

// Uses the installed icon named `icon_name`; a program that runs from its
// build folder falls back to the copy built into it.
void set_default_window_icon(const std::string& icon_name);

}  // namespace zenvaro::shell::gtk
