#include "shell/shell.hpp"

namespace zenvaro::shell {

// The missing-window rule, written here only: no window, no backend call.

std::optional<std::string> Shell::user_agent() const {
  if (!has_window_impl()) return std::nullopt;
  return user_agent_impl();
}

bool Shell::set_user_agent(const std::string& user_agent) {
  if (!has_window_impl()) return false;
  set_user_agent_impl(user_agent);
  return true;
}

std::optional<std::string> Shell::current_address() const {
  if (!has_window_impl()) return std::nullopt;
  return current_address_impl();
}

bool Shell::navigate(const std::string& address) {
  if (!has_window_impl()) return false;
  navigate_impl(address);
  return true;
}

bool Shell::reload() {
  if (!has_window_impl()) return false;
  reload_impl();
  return true;
}

bool Shell::run_script(const std::string& script) {
  if (!has_window_impl()) return false;
  run_script_impl(script);
  return true;
}

void Shell::evaluate_script(const std::string& script, ScriptDone done) {
  if (!has_window_impl()) return done(std::nullopt);
  evaluate_script_impl(script, std::move(done));
}

void Shell::cookie_names(const std::string& address, CookieNamesDone done) {
  if (!has_window_impl()) return done(std::nullopt);
  cookie_names_impl(address, std::move(done));
}

bool Shell::set_title(const std::string& title) {
  if (!has_window_impl()) return false;
  set_title_impl(title);
  return true;
}

void Shell::focus() {
  if (has_window_impl()) focus_impl();
}

std::optional<bool> Shell::is_fullscreen() const {
  if (!has_window_impl()) return std::nullopt;
  return is_fullscreen_impl();
}

bool Shell::set_fullscreen(bool fullscreen) {
  if (!has_window_impl()) return false;
  set_fullscreen_impl(fullscreen);
  return true;
}

bool Shell::set_menu_checked(const std::string& id, bool checked) {
  return has_window_impl() && set_menu_checked_impl(id, checked);
}

}  // namespace zenvaro::shell
