#pragma once

#include <chrono>

#include "app/app_state.hpp"

namespace zenvaro::lib {

inline constexpr auto first_update_check_delay = std::chrono::seconds(20);
inline constexpr auto update_check_interval = std::chrono::seconds(21600);

// The work that runs for the life of the process, started by the setup step.
void start_background_work(app::AppState& state, bool signed_in);

// Checks for updates 20 seconds after start, then every six hours.
void run_update_schedule(app::AppState& state);

}  // namespace zenvaro::lib
