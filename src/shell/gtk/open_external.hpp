#pragma once

// Hands an address to the desktop's default handler for its scheme.

#include <string>

namespace zenvaro::shell::gtk {

// Starts the handler without waiting for it; false when no handler is
// registered for the address's scheme.
bool open_with_default_handler(const std::string& address);

}  // namespace zenvaro::shell::gtk
