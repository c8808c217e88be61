/*
 * Carries out the shell's requests on one web context, one main window and a table of remembered
 * placements. A page can start loading before its window exists; create_window_impl then hands
 * that view over if the addresses match. Most page and window calls go straight through window_
 * without a check, so they need an open window. Placements are read from their file once, kept in
 * memory and written back as a whole table.
 */
#include "shell/gtk/gtk_shell.hpp"

#include "config/config.hpp"
#include "shell/gtk/gtk_shell_impl.hpp"
#include "shell/gtk/message_dialog.hpp"
#include "shell/gtk/notifications.hpp"
#include "shell/gtk/open_external.hpp"
#include "shell/gtk/page_queries.hpp"
#include "shell/gtk/startup_trace.hpp"
#include "shell/gtk/web_context.hpp"
#include "shell/gtk/web_view.hpp"
#include "shell/gtk/window_icon.hpp"
#include "shell/gtk/window_placement.hpp"
#include "support/descriptors/close_on_exec.hpp"
#include "support/trace/phase_trace.hpp"

namespace zenvaro::shell::gtk {

std::unique_ptr<Shell> make_shell() { return std::make_unique<GtkShell>(); }

GtkShell::~GtkShell() {
  // The window goes before the application and the web context it uses.
  window_.reset();
}

std::filesystem::path GtkShell::data_dir_impl() const {
  // An empty id falls back to the configured one. With the id "demo" and the usual ~/.config, the
  // result is ~/.config/demo, which also holds the window-state file.
  const std::string app_id = options_.app_id.empty() ? std::string(config::app_id) : options_.app_id;
  return std::filesystem::path(g_get_user_config_dir()) / app_id;
}

std::filesystem::path GtkShell::window_state_path() const { return data_dir_impl() / config::window_state_file; }

WebKitWebContext* GtkShell::web_context() {
  // Made on first use and then shared by every view the shell starts. The options are read only at
  // that moment, so they must be set before the first call.
  if (web_context_ == nullptr) {
    web_context_ = make_web_context(options_.app_id, options_.local_assets);
    trace::phase("web-context-made");
  }
  return web_context_.get();
}

// The new view has no container yet, so its floating reference is sunk and the returned pointer
// owns it. This lets a view load with no window around it.
glib::GObjectPtr<WebKitWebView> GtkShell::start_page(const std::string& address) {
  // WebKit hands every descriptor without close-on-exec to the web process
  // that the first load starts, and making the context and the view opens
  // some in this process.
  glib::GObjectPtr<WebKitWebView> view(descriptors::closing_on_exec(
      [this] { return WEBKIT_WEB_VIEW(g_object_ref_sink(make_web_view(web_context()))); }));
  trace::phase("web-view-made");
  // Before the window's hooks: the window's own handler stops the web
  // process's ready message, which the trace also reads.
  trace_start_up(view.get());
  // Comes last, so that the trace is attached before the load begins.
  start_first_load(view.get(), address);
  return view;
}

void GtkShell::start_main_window_page(const std::string& address) {
  started_view_ = start_page(address);
  // Kept beside the view because loading_view takes the early view only for exactly this address.
  started_page_ = address;
}

glib::GObjectPtr<WebKitWebView> GtkShell::loading_view(const WindowOptions& options) {
  // Moving the member out means an early view is offered once. If it was started on page A and the
  // window wants page B, it is released on return and B gets a new view.
  glib::GObjectPtr<WebKitWebView> started = std::move(started_view_);
  if (started != nullptr && options.first_page == started_page_) {
    return started;
  }
  return start_page(options.first_page);
}

// The result is an error text, so an empty optional means success. Both refusals come before
// anything is changed, and an early view is still there for a later attempt.
std::optional<std::string> GtkShell::create_window_impl(const WindowOptions& options, WindowHooks hooks) {
  if (application_ == nullptr) {
    return "the application is not running";
  }
  // A window that was closed does not count, even though its object may still be held, so another
  // can be built in its place.
  if (has_window_impl()) {
    return "the main window is already open";
  }
  std::optional<WindowStateRecord> placement;
  if (options.remember_placement) {
    // Only the first use reads the file. Later windows see the table in memory, which includes
    // what save_window_states has put there.
    if (!window_states_) {
      window_states_ = read_window_state_file(window_state_path());
    }
    if (const auto found = window_states_->find(main_window_state_key); found != window_states_->end()) {
      placement = found->second;
    }
  }
  MainWindowEvents events;
  // The events capture the shell itself and look up the callback when they fire, so the shell must
  // outlive the window.
  events.menu_item = [this](const std::string& id) {
    if (callbacks_.menu_event) {
      callbacks_.menu_event(id);
    }
  };
  events.closing = [this] { window_closing(); };
  events.destroyed = [this] { window_destroyed(); };
  // window_ is assigned only after the constructor returns, so has_window_impl is still false for
  // anything that runs while the window is being built.
  window_ = std::make_unique<MainWindow>(GTK_APPLICATION(application_.get()), loading_view(options), options,
                                         std::move(hooks), std::move(events), placement);
  // Requested once per shell, even if the window is closed and created again.
  if (!icon_set_) {
    set_default_window_icon_when_idle(options_.app_id);
    icon_set_ = true;
  }
  return std::nullopt;
}

// Both tests are needed: the MainWindow object stays after GTK has destroyed its widget, and only
// is_open tells the two states apart.
bool GtkShell::has_window_impl() const { return window_ != nullptr && window_->is_open(); }

std::string GtkShell::user_agent_impl() const {
  return glib::text_or_empty(webkit_settings_get_user_agent(webkit_web_view_get_settings(web_view())));
}

void GtkShell::set_user_agent_impl(const std::string& user_agent) {
  webkit_settings_set_user_agent(webkit_web_view_get_settings(web_view()), user_agent.c_str());
}

std::optional<std::string> GtkShell::current_address_impl() const {
  // The address is null before the first load has begun.
  const char* address = webkit_web_view_get_uri(web_view());
  if (address == nullptr) {
    return std::nullopt;
  }
  return std::string(address);
}

void GtkShell::navigate_impl(const std::string& address) { load_address(web_view(), address); }

void GtkShell::reload_impl() { webkit_web_view_reload(web_view()); }

// Takes the same path as evaluate_script_impl, but with no callback, so the caller learns neither
// the result nor an error.
void GtkShell::run_script_impl(const std::string& script) { evaluate_in_page(web_view(), script, nullptr); }

void GtkShell::evaluate_script_impl(const std::string& script, ScriptDone done) {
  evaluate_in_page(web_view(), script, std::move(done));
}

void GtkShell::cookie_names_impl(const std::string& address, CookieNamesDone done) {
  read_cookie_names(web_view(), address, std::move(done));
}

void GtkShell::set_title_impl(const std::string& title) { gtk_window_set_title(window_->window(), title.c_str()); }

void GtkShell::focus_impl() { window_->focus(); }

bool GtkShell::is_fullscreen_impl() const { return window_->is_fullscreen(); }

void GtkShell::set_fullscreen_impl(bool fullscreen) { window_->set_fullscreen(fullscreen); }

bool GtkShell::set_menu_checked_impl(const std::string& id, bool checked) {
  return window_->menu_bar().set_checked(id, checked);
}

void GtkShell::show_message_impl(const MessageBox& box, MessageAnswer answer) {
  // The box belongs to the window while there is one.
  show_message_dialog(has_window_impl() ? window_->window() : nullptr, box, std::move(answer));
}

bool GtkShell::open_external_impl(const std::string& address) { return open_with_default_handler(address); }

void GtkShell::show_notification_impl(const std::string& title, const std::string& body,
                                      std::function<void(bool shown)> done) {
  send_notification(options_.app_id, title, body, std::move(done));
}

void GtkShell::save_window_states() {
  // A closed window reports a default record, which would replace the good one if it were stored.
  if (!has_window_impl() || !window_->remembers_placement()) {
    return;
  }
  // Needed even when no placement was looked up before: the write below replaces the whole table,
  // so entries under other keys must be loaded first.
  if (!window_states_) {
    window_states_ = read_window_state_file(window_state_path());
  }
  (*window_states_)[main_window_state_key] = window_->placement();
  write_window_state_file(window_state_path(), *window_states_);
}

}  // namespace zenvaro::shell::gtk
