/*
 * Builds the menu bar and turns a chosen item's id into work. An id that starts with "go:" carries
 * a site path to load in the window; other ids are compared one by one and act on the shell, the
 * window or the features. An id that matches nothing has no effect. The price-alert item is the
 * only one with a check mark, and its click follows the session instead of the mark.
 */
#include "app/menu.hpp"

#include "config/config.hpp"
#include "window/main_window_ops.hpp"

namespace zenvaro::app {

namespace {

using shell::MenuItem;

MenuItem item(std::string label, std::string id, std::string accelerator = {}) {
  return MenuItem{MenuItem::Kind::item, std::move(label), std::move(id), std::move(accelerator), false};
}

MenuItem separator() { return MenuItem{MenuItem::Kind::separator, {}, {}, {}, false}; }

void toggle_alerts(AppContext& app) {
  if (app.features.signed_in()) {
    // No mark is written on this path, because the signal from the ended session clears it.
    app.features.start_sign_out();
    return;
  }
  // The shell checked the item on the click; it shows the session's state
  // until a sign-in really completes.
  app.features.show_signed_in_state();
  // No provider is chosen here; the path makes the sign-in return to the alerts page the user was
  // after.
  app.features.start_browser_sign_in(std::nullopt, "/collection/alerts");
}

}  // namespace

shell::MenuBar build_menu(bool alerts_checked) {
  const std::string host(config::service_host);
  // The id is the constant that handle_menu_event compares with, so the item and its handler stay
  // matched. The mark given here is only the initial one.
  MenuItem alerts{MenuItem::Kind::check, "Price-alert &notifications on this PC", window::alerts_toggle_id, {},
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

void handle_menu_event(AppContext& app, const std::string& id) {
  AppState& state = app.state;
  // The path is whatever follows the three characters of the prefix: "go:/sets" gives "/sets". An
  // address that does not parse is dropped, and the return keeps these ids away from the
  // comparisons below.
  if (id.size() >= 3 && id.starts_with("go:")) {
    if (const auto address = url::parse(config::site_url(id.substr(3)))) window::navigate_window(state, *address);
    return;
  }
  shell::Shell& shell = state.shell;
  if (id == "back" || id == "forward") {
    shell.run_script(id == "back" ? "history.back()" : "history.forward()");
  } else if (id == "reload") {
    shell.reload();
  } else if (id == "fullscreen") {
    // When the shell cannot tell its full-screen state, it counts as off, so the click asks for
    // full screen.
    shell.set_fullscreen(!shell.is_fullscreen().value_or(false));
  } else if (id == "quit") {
    shell.exit(0);
  } else if (id == "about") {
    shell.show_message(about_box(), [](bool) {});
  } else if (id == "browser") {
    // The browser gets the full address with query and fragment, or the site's root when the
    // window shows no service page.
    const auto current = window::service_address_of_window(state);
    window::open_external(state, current ? current->href() : config::site_url("/"));
  } else if (id == "signin-browser") {
    const auto current = window::service_address_of_window(state);
    // Only the path is passed on as the place to return to: a page at /cards/9?sort=price#top
    // gives "/cards/9".
    app.features.start_browser_sign_in(std::nullopt, current ? current->pathname() : "/");
  } else if (id == window::alerts_toggle_id) {
    toggle_alerts(app);
  } else if (id == "signout") {
    app.features.start_sign_out_window();
  } else if (id == "updates") {
    app.features.start_update_check();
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
