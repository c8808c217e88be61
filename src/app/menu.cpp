#include "app/menu.hpp"

#include "app/link_rules.hpp"
#include "app/navigation.hpp"
#include "config/config.hpp"
#include "support/async/runtime.hpp"

namespace zenvaro::app {

namespace {

using shell::MenuItem;
using shell::main_window_label;

MenuItem item(std::string label, std::string id, std::string accelerator = {}) {
  return MenuItem{MenuItem::Kind::item, std::move(label), std::move(id), std::move(accelerator), false};
}

MenuItem separator() { return MenuItem{MenuItem::Kind::separator, {}, {}, {}, false}; }

std::optional<url::Url> service_address_of_window(AppState& state) {
  if (!state.shell.has_window(main_window_label)) return std::nullopt;
  const auto current = state.shell.current_address(main_window_label);
  if (!current) return std::nullopt;
  auto parsed = url::parse(*current);
  if (!parsed || !is_service_url(*parsed)) return std::nullopt;
  return parsed;
}

void start_browser_sign_in(AppState& state, std::string return_to) {
  if (!state.actions.browser_sign_in) return;
  spawn_task(state, [&state, return_to = std::move(return_to)] {
    state.actions.browser_sign_in(std::nullopt, return_to);
  });
}

void toggle_alerts(AppState& state) {
  if (state.signed_in.load()) {
    if (!state.actions.sign_out) return;
    spawn_task(state, [&state] {
      state.actions.sign_out([&state] { state.shell.dispatch([&state] { set_alerts_checked(state, false); }); });
    });
    return;
  }
  set_alerts_checked(state, false);
  start_browser_sign_in(state, "/collection/alerts");
}

}  // namespace

shell::MenuBar build_menu(bool alerts_checked) {
  const std::string host(config::service_host);
  MenuItem alerts{MenuItem::Kind::check, "Price-alert &notifications on this PC", alerts_toggle_id, {},
                  alerts_checked};
  return {
      {"&File",
       {item("&Home", "go:/", "Alt+Home"), item("&Search", "go:/search", "Ctrl+Shift+F"), separator(),
        MenuItem{MenuItem::Kind::close_window, "&Close window", {}, {}, false},
        item("&Quit Zenvaro", "quit", "Ctrl+Q")}},
      {"&View",
       {item("&Back", "back"), item("&Forward", "forward"), item("&Reload", "reload"), separator(),
        item("Full &screen", "fullscreen", "F11")}},
      {"&Go",
       {item("&Sets", "go:/sets"), item("&Collection", "go:/collection"),
        item("&Watchlist", "go:/collection/watchlist"), item("Price &alerts", "go:/collection/alerts"),
        separator(), item("Your &account", "go:/account")}},
      {"&Account",
       {item("Sign &in with your browser\xe2\x80\xa6", "signin-browser"), alerts,
        item("Zenvaro &Pro\xe2\x80\xa6", "go:/account"), separator(), item("Sign &out", "signout")}},
      {"&Help",
       {item("Check for &updates\xe2\x80\xa6", "updates"), item("Open " + host + " in your &browser", "browser"),
        separator(), item("About the &data", "go:/about"), item("&Privacy", "go:/privacy"),
        item("&Terms", "go:/terms"), separator(), item("About Zenvaro for &Windows", "about")}},
  };
}

void handle_menu_event(AppState& state, const std::string& id) {
  if (id.size() >= 3 && id.starts_with("go:")) {
    navigate_window(state, config::site_url(id.substr(3)));
    return;
  }
  shell::Shell& shell = state.shell;
  const bool has_window = shell.has_window(main_window_label);
  if (id == "back" || id == "forward") {
    if (has_window) shell.run_script(main_window_label, id == "back" ? "history.back()" : "history.forward()");
  } else if (id == "reload") {
    if (has_window) shell.reload(main_window_label);
  } else if (id == "fullscreen") {
    if (has_window) shell.set_fullscreen(main_window_label, !shell.is_fullscreen(main_window_label).value_or(false));
  } else if (id == "quit") {
    shell.exit(0);
  } else if (id == "about") {
    shell.show_message(about_box(), [](bool) {});
  } else if (id == "browser") {
    const auto current = service_address_of_window(state);
    open_external(state, current ? current->href() : config::site_url("/"));
  } else if (id == "signin-browser") {
    const auto current = service_address_of_window(state);
    start_browser_sign_in(state, current ? current->pathname() : "/");
  } else if (id == alerts_toggle_id) {
    toggle_alerts(state);
  } else if (id == "signout") {
    if (state.actions.sign_out_window) spawn_task(state, state.actions.sign_out_window);
  } else if (id == "updates") {
    if (state.actions.check_for_updates) async::spawn(state.tasks, state.actions.check_for_updates(true), nullptr);
  }
}

void set_alerts_checked(AppState& state, bool checked) {
  const auto menu = state.shell.menu(main_window_label);
  if (!menu) return;
  for (std::size_t m = 0; m < menu->size(); ++m) {
    const auto& items = (*menu)[m].items;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].id != alerts_toggle_id) continue;
      if (items[i].kind == MenuItem::Kind::check) {
        state.shell.set_menu_checked(main_window_label, shell::MenuPosition{m, i}, checked);
      }
      return;
    }
  }
}

shell::MessageBox about_box() {
  shell::MessageBox box;
  box.kind = shell::MessageBox::Kind::information;
  box.title = "About Zenvaro";
  box.text = "Zenvaro for Windows " + std::string(config::app_version) +
             "\n\nThe " + std::string(config::service_host) +
             " trading-card price guide in its own window: same account, same Pro.\n\n" +
             config::service_origin() + " \xc2\xb7 support@" + std::string(config::service_host);
  return box;
}

}  // namespace zenvaro::app
