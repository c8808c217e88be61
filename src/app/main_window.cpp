/*
 * Builds the main window's options and hooks, and derives its title and user agent. The hooks are
 * thin lambdas that pass shell events on to the navigation, page-failure and focus handlers. They
 * hold the context and the actions by reference, so both must outlive the window. The title rule
 * runs again on each title change, while the user agent is applied by a separate call.
 */
#include "app/main_window.hpp"

#include "app/navigation.hpp"
#include "app/page_recovery.hpp"
#include "config/config.hpp"
#include "support/encoding/utf8.hpp"

namespace zenvaro::app {

std::string window_title_for(std::string_view document_title) {
  const std::string_view trimmed = encoding::trim_white_space(document_title);
  // The check is case-sensitive and runs after trimming: " http" falls back to the product name,
  // "HTTP status" stays.
  if (trimmed.empty() || trimmed.starts_with("http")) return std::string(config::product_name);
  return std::string(trimmed);
}

std::string user_agent_with_token(std::string_view current) {
  // A marker already present returns the text unchanged, which makes applying the token
  // repeatable.
  if (current.find(config::user_agent_marker) != std::string_view::npos) return std::string(current);
  return std::string(current) + " " + config::user_agent_token();
}

std::optional<std::string> create_main_window(AppContext& app, NavigationActions& actions, const std::string& first_page,
                                              shell::MenuBar menu) {
  const bool self_check = app.state.self_check();
  shell::WindowOptions options;
  options.first_page = first_page;
  options.title = std::string(config::product_name);
  options.visible = !self_check;
  options.remember_placement = !self_check;
  options.menu = std::move(menu);
  shell::WindowHooks hooks;
  hooks.navigation = [&actions](const std::string& address, const shell::Requester& requester) {
    return handle_navigation(actions, address, requester);
  };
  hooks.stays_in_window = [](const std::string& address, const shell::Requester& requester) {
    return navigation_proceeds(address, requester);
  };
  hooks.hands_out = [](const std::string& address) { return navigation_hands_out(address); };
  hooks.new_window = [&app, &actions](const std::string& address, const shell::Requester& requester) {
    handle_new_window(app, actions, address, requester);
  };
  hooks.page_failed = [&app](const std::string& address) { return handle_page_failed(app, address); };
  hooks.web_process_ended = [&app] { handle_web_process_ended(app); };
  hooks.page_loaded = [&app, &actions](const std::string& address, shell::LoadEvent event) {
    handle_page_loaded(app, actions, address, event);
  };
  hooks.title_changed = [&app](const std::string& title) {
    app.state.shell.set_title(window_title_for(title));
  };
  hooks.focus_gained = [&app] { handle_focus_gained(app); };
  return app.state.shell.create_window(options, std::move(hooks));
}

void apply_web_view_settings(AppState& state) {
  const auto current = state.shell.user_agent();
  if (!current) return;
  const std::string wanted = user_agent_with_token(*current);
  // Once the token is in place, wanted equals current and a repeated call writes nothing to the
  // shell.
  if (wanted != *current) state.shell.set_user_agent(wanted);
}

}  // namespace zenvaro::app
