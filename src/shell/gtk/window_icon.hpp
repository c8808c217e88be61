#pragma once

// The icon every window of the program shows.

#include <string>

namespace zenvaro::shell::gtk {

// Sets the icon once the main loop is idle, keeping the icon theme and the
// SVG renderer off the way to the first paint. Uses the installed icon
// named `icon_name`; a program that runs from its build folder falls back
// to the copy built into it.
void set_default_window_icon_when_idle(std::string icon_name);

}  // namespace zenvaro::shell::gtk
