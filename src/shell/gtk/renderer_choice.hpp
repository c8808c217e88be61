#pragma once

// Which of WebKit's renderers the window uses. WebKit reads the choice from
// the environment once, so it is made before the first WebKit object exists.

#include <gio/gio.h>

namespace zenvaro::shell::gtk {

// Turns WebKit's DMA-BUF renderer off unless the user chose for themselves.
// That renderer sets up EGL in the window's process and in the web process
// (Mesa, and on a machine without a GPU driver LLVM's software rasteriser)
// although the service's pages never need it; measured over the service's
// home page, the view exists about 150 ms sooner and the process tree is
// about 85 MiB smaller without it. The shared-memory path paints the same.
void choose_renderer();

// Programs started from the window (the user's browser) get the environment
// the user started us with.
void keep_renderer_choice_out(GAppLaunchContext* context);

}  // namespace zenvaro::shell::gtk
