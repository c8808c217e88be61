#pragma once

// How deep links reach the running window: second launches and deep-link
// events carrying a JSON array of addresses.

#include <string>
#include <vector>

#include "app/app_state.hpp"

namespace zenvaro::app {

// Makes `link` the current deep link and announces it to the listener, if
// one is subscribed yet.
void announce_deep_link(AppState& state, const std::string& link);

// A second launch handed over its arguments (program name first).
void handle_second_instance(AppState& state, const std::vector<std::string>& arguments);

// The listener: focus the window and open the first address that maps to a
// service page; an event that is not an array of addresses is ignored.
void handle_deep_link_event(AppState& state, const std::string& payload);

}  // namespace zenvaro::app
