#pragma once

// How deep links reach the running window: a second launch hands over its
// arguments, and the first that maps to a service page opens there.

#include <string>
#include <vector>

#include "state/app_state.hpp"

namespace zenvaro::app {

// A second launch handed over its arguments (program name first); main
// thread. The window comes to the front either way.
void handle_second_instance(AppState& state, const std::vector<std::string>& arguments);

}  // namespace zenvaro::app
