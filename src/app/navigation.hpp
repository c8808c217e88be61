#pragma once

// Carries out the navigation policy for the main window, and the window
// operations built on it.

#include <string>

#include "app/app_state.hpp"
#include "shell/shell.hpp"

namespace zenvaro::app {

inline constexpr auto checkout_window = std::chrono::seconds(1800);
inline constexpr auto checkout_refresh_spacing = std::chrono::seconds(15);

// The web view hooks; all run on the main thread and answer at once.
[[nodiscard]] bool handle_navigation(AppState& state, const std::string& address);
// What handle_navigation answers for the address, without acting on it.
[[nodiscard]] bool navigation_proceeds(const std::string& address);
void handle_new_window(AppState& state, const std::string& address);
void handle_page_loaded(AppState& state, const std::string& address, shell::LoadEvent event);
void handle_focus_gained(AppState& state);

// Loads a service address in the main window from a task; anything else is ignored.
void navigate_window(AppState& state, const std::string& address);
// The system's default handler; failures are ignored.
void open_external(AppState& state, const std::string& address);
// Runs a page script on a service page, loading the site first when the
// window shows something else. Called from tasks, on the main thread.
void run_on_site(AppState& state, const std::string& script);

// Runs `work` as a task on the asynchronous runtime.
void spawn_task(AppState& state, std::function<void()> work);

}  // namespace zenvaro::app
