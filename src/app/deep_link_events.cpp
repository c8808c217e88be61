/*
 * Raises the window for every second launch, then navigates only if the arguments hold one deep
 * link that maps to a service page.
 */
#include "app/deep_link_events.hpp"

#include "policy/deep_link.hpp"
#include "window/main_window_ops.hpp"

namespace zenvaro::app {

void handle_second_instance(AppState& state, const std::vector<std::string>& arguments) {
  window::focus_main_window(state);
  const auto link = policy::command_line_deep_link(arguments);
  if (!link) return;
  if (const auto target = policy::deep_link_target(*link)) window::navigate_window(state, *target);
}

}  // namespace zenvaro::app
