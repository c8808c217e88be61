#pragma once

// Message boxes shown without waiting; the answer arrives in a callback.

#include <gtk/gtk.h>

#include "shell/shell.hpp"

namespace zenvaro::shell::gtk {

// Shows `box` over `parent` (may be null). `answer` receives true only for
// the confirming (or single OK) button; closing the box answers false.
void show_message_dialog(GtkWindow* parent, const MessageBox& box, MessageAnswer answer);

}  // namespace zenvaro::shell::gtk
