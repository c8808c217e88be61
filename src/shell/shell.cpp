/*
 * Guards each main-window operation with a has_window_impl() check and then forwards it to the
 * matching backend hook. Plain actions and questions go through two small helpers; operations with
 * a callback, or whose hook already returns the final answer, make the check themselves.
 */
#include "shell/shell.hpp"

namespace zenvaro::shell {

namespace {

// The missing-window rule, written here only: no window, no backend call.
// An operation that only acts reports whether it could; one that asks
// answers nothing.
template <typename Act>
bool act_on_window(bool has_window, Act act) {
  if (!has_window) return false;
  // Runs before the helper returns, so callers may capture their arguments by reference.
  act();
  return true;
}

template <typename Ask>
auto ask_window(bool has_window, Ask ask) -> std::optional<decltype(ask())> {
  if (!has_window) return std::nullopt;
  return ask();
}

}  // namespace

std::optional<std::string> Shell::user_agent() const {
  return ask_window(has_window_impl(), [this] { return user_agent_impl(); });
}

bool Shell::set_user_agent(const std::string& user_agent) {
  return act_on_window(has_window_impl(), [&] { set_user_agent_impl(user_agent); });
}

std::optional<std::string> Shell::current_address() const {
  // The hook's answer is already optional, and ask_window would wrap it in a second one. Nothing
  // here means either no window or no load begun.
  if (!has_window_impl()) return std::nullopt;
  return current_address_impl();
}

bool Shell::navigate(const std::string& address) {
  return act_on_window(has_window_impl(), [&] { navigate_impl(address); });
}

bool Shell::reload() {
  return act_on_window(has_window_impl(), [this] { reload_impl(); });
}

bool Shell::run_script(const std::string& script) {
  return act_on_window(has_window_impl(), [&] { run_script_impl(script); });
}

void Shell::evaluate_script(const std::string& script, ScriptDone done) {
  // The callback runs before this returns, so a caller must be ready for an immediate answer.
  if (!has_window_impl()) return done(std::nullopt);
  evaluate_script_impl(script, std::move(done));
}

void Shell::cookie_names(const std::string& address, CookieNamesDone done) {
  if (!has_window_impl()) return done(std::nullopt);
  cookie_names_impl(address, std::move(done));
}

bool Shell::set_title(const std::string& title) {
  return act_on_window(has_window_impl(), [&] { set_title_impl(title); });
}

void Shell::focus() {
  static_cast<void>(act_on_window(has_window_impl(), [this] { focus_impl(); }));
}

std::optional<bool> Shell::is_fullscreen() const {
  return ask_window(has_window_impl(), [this] { return is_fullscreen_impl(); });
}

bool Shell::set_fullscreen(bool fullscreen) {
  return act_on_window(has_window_impl(), [&] { set_fullscreen_impl(fullscreen); });
}

bool Shell::set_menu_checked(const std::string& id, bool checked) {
  // The backend's own verdict has to come through, whereas act_on_window would answer true even
  // for an item that cannot be marked.
  return has_window_impl() && set_menu_checked_impl(id, checked);
}

}  // namespace zenvaro::shell
