#pragma once

// The small operations every feature uses on the main window. Each does
// nothing when the window is missing.

#include <optional>
#include <string>

#include "state/app_state.hpp"
#include "support/url/url.hpp"

namespace zenvaro::window {

inline constexpr char alerts_toggle_id[] = "alerts-toggle";

// Loads a service address in the main window; anything else is ignored.
// Safe from any thread: the load happens on the main thread after the
// caller (a navigation hook among them) has returned.
void navigate_window(AppState& state, const url::Url& address);
// The system's default handler; failures are ignored. Main thread.
void open_external(AppState& state, const std::string& address);
// Main thread.
void focus_main_window(AppState& state);
void run_in_main_window(AppState& state, const std::string& script);
// Sets the mark of the first "alerts-toggle" item of the main window's menu.
// Main thread.
void set_alerts_checked(AppState& state, bool checked);
// The same from any thread.
void set_alerts_checked_later(AppState& state, bool checked);

// The window's current address when it shows a service page.
[[nodiscard]] std::optional<url::Url> service_address_of_window(AppState& state);

}  // namespace zenvaro::window
