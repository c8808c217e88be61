/*
 * Sets the renderer variable for this process and remembers having done so, so that only a value
 * set here is removed for launched programs.
 */
#include "shell/gtk/renderer_choice.hpp"

namespace zenvaro::shell::gtk {
namespace {

constexpr char renderer_variable[] = "WEBKIT_DISABLE_DMABUF_RENDERER";

bool chosen_here = false;

}  // namespace

void choose_renderer() {
  // A variable set to an empty string still counts as chosen.
  if (chosen_here || g_getenv(renderer_variable) != nullptr) return;
  chosen_here = g_setenv(renderer_variable, "1", FALSE) != FALSE;
}

void keep_renderer_choice_out(GAppLaunchContext* context) {
  if (chosen_here && context != nullptr) g_app_launch_context_unsetenv(context, renderer_variable);
}

}  // namespace zenvaro::shell::gtk
