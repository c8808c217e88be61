#pragma once

// The window shell built on GTK 3 and WebKitGTK.

#include <memory>

#include "shell/shell.hpp"

namespace zenvaro::shell::gtk {

[[nodiscard]] std::unique_ptr<Shell> make_shell();

}  // namespace zenvaro::shell::gtk
