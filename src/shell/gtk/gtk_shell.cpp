#include "shell/gtk/gtk_shell.hpp"

#include "config/config.hpp"
#include "shell/gtk/credential_store.hpp"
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
  // Windows go before the application and the web context they use.
  windows_.clear();
}

MainWindow* GtkShell::find(const std::string& label) const {
  const auto found = windows_.find(label);
  if (found == windows_.end() || !found->second->is_open()) {
    return nullptr;
  }
  return found->second.get();
}

std::filesystem::path GtkShell::data_dir() const {
  const std::string app_id = options_.app_id.empty() ? std::string(config::app_id) : options_.app_id;
  return std::filesystem::path(g_get_user_config_dir()) / app_id;
}

std::filesystem::path GtkShell::window_state_path() const { return data_dir() / config::window_state_file; }

WebKitWebContext* GtkShell::web_context() {
  if (web_context_ == nullptr) {
    web_context_ = make_web_context(options_.app_id, options_.local_assets);
    trace::phase("web-context-made");
  }
  return web_context_.get();
}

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
  start_first_load(view.get(), address);
  return view;
}

void GtkShell::start_main_window_page(const std::string& address) {
  started_view_ = start_page(address);
  started_page_ = address;
}

glib::GObjectPtr<WebKitWebView> GtkShell::loading_view(const WindowOptions& options) {
  glib::GObjectPtr<WebKitWebView> started = std::move(started_view_);
  if (started != nullptr && options.label == main_window_label && options.first_page == started_page_) {
    return started;
  }
  return start_page(options.first_page);
}

std::optional<std::string> GtkShell::create_window(const WindowOptions& options, WindowHooks hooks) {
  if (application_ == nullptr) {
    return "the application is not running";
  }
  if (find(options.label) != nullptr) {
    return "a window labelled \"" + options.label + "\" is already open";
  }
  std::optional<WindowStateRecord> placement;
  if (options.remember_placement) {
    if (!window_states_) {
      window_states_ = read_window_state_file(window_state_path());
    }
    if (const auto found = window_states_->find(options.label); found != window_states_->end()) {
      placement = found->second;
    }
  }
  const std::string label = options.label;
  MainWindowEvents events;
  events.menu_item = [this](const std::string& id) {
    if (callbacks_.menu_event) {
      callbacks_.menu_event(id);
    }
  };
  events.closing = [this, label] { window_closing(label); };
  events.destroyed = [this, label] { window_destroyed(label); };
  windows_[label] = std::make_unique<MainWindow>(GTK_APPLICATION(application_.get()), loading_view(options),
                                                 options, std::move(hooks), std::move(events), placement);
  if (!icon_set_) {
    set_default_window_icon_when_idle(options_.app_id);
    icon_set_ = true;
  }
  return std::nullopt;
}

bool GtkShell::has_window(const std::string& label) const { return find(label) != nullptr; }

std::optional<std::string> GtkShell::user_agent(const std::string& label) const {
  const MainWindow* window = find(label);
  if (window == nullptr) {
    return std::nullopt;
  }
  return glib::text_or_empty(webkit_settings_get_user_agent(webkit_web_view_get_settings(window->web_view())));
}

bool GtkShell::set_user_agent(const std::string& label, const std::string& user_agent) {
  MainWindow* window = find(label);
  if (window == nullptr) {
    return false;
  }
  webkit_settings_set_user_agent(webkit_web_view_get_settings(window->web_view()), user_agent.c_str());
  return true;
}

std::optional<std::string> GtkShell::current_address(const std::string& label) const {
  const MainWindow* window = find(label);
  if (window == nullptr) {
    return std::nullopt;
  }
  // The address is null before the first load has begun.
  const char* address = webkit_web_view_get_uri(window->web_view());
  if (address == nullptr) {
    return std::nullopt;
  }
  return std::string(address);
}

bool GtkShell::navigate(const std::string& label, const std::string& address) {
  MainWindow* window = find(label);
  if (window == nullptr) {
    return false;
  }
  load_address(window->web_view(), address);
  return true;
}

bool GtkShell::reload(const std::string& label) {
  MainWindow* window = find(label);
  if (window == nullptr) {
    return false;
  }
  webkit_web_view_reload(window->web_view());
  return true;
}

bool GtkShell::run_script(const std::string& label, const std::string& script) {
  MainWindow* window = find(label);
  if (window == nullptr) {
    return false;
  }
  evaluate_in_page(window->web_view(), script, nullptr);
  return true;
}

void GtkShell::evaluate_script(const std::string& label, const std::string& script,
                               std::function<void(std::optional<std::string> json)> done) {
  MainWindow* window = find(label);
  if (window == nullptr) {
    done(std::nullopt);
    return;
  }
  evaluate_in_page(window->web_view(), script, std::move(done));
}

void GtkShell::cookie_names(const std::string& label, const std::string& address,
                            std::function<void(std::optional<std::vector<std::string>> names)> done) {
  MainWindow* window = find(label);
  if (window == nullptr) {
    done(std::nullopt);
    return;
  }
  read_cookie_names(window->web_view(), address, std::move(done));
}

bool GtkShell::set_title(const std::string& label, const std::string& title) {
  MainWindow* window = find(label);
  if (window == nullptr) {
    return false;
  }
  gtk_window_set_title(window->window(), title.c_str());
  return true;
}

void GtkShell::focus(const std::string& label) {
  if (MainWindow* window = find(label)) {
    window->focus();
  }
}

std::optional<bool> GtkShell::is_fullscreen(const std::string& label) const {
  const MainWindow* window = find(label);
  if (window == nullptr) {
    return std::nullopt;
  }
  return window->is_fullscreen();
}

bool GtkShell::set_fullscreen(const std::string& label, bool fullscreen) {
  MainWindow* window = find(label);
  if (window == nullptr) {
    return false;
  }
  window->set_fullscreen(fullscreen);
  return true;
}

bool GtkShell::set_menu_checked(const std::string& label, MenuPosition position, bool checked) {
  MainWindow* window = find(label);
  return window != nullptr && window->menu_bar().set_checked(position, checked);
}

std::optional<MenuBar> GtkShell::menu(const std::string& label) const {
  const MainWindow* window = find(label);
  if (window == nullptr) {
    return std::nullopt;
  }
  return window->menu_bar().current();
}

void GtkShell::show_message(const MessageBox& box, MessageAnswer answer) {
  const MainWindow* window = find(main_window_label);
  show_message_dialog(window != nullptr ? window->window() : nullptr, box, std::move(answer));
}

bool GtkShell::open_external(const std::string& address) { return open_with_default_handler(address); }

void GtkShell::show_notification(const std::string& title, const std::string& body,
                                 std::function<void(bool shown)> done) {
  send_notification(options_.app_id, title, body, std::move(done));
}

std::optional<std::string> GtkShell::read_credential(const std::string& target, const std::string& user) {
  return read_secret(target, user);
}

bool GtkShell::write_credential(const std::string& target, const std::string& user, const std::string& secret) {
  return write_secret(target, user, secret);
}

bool GtkShell::delete_credential(const std::string& target, const std::string& user) {
  return delete_secret(target, user);
}

void GtkShell::save_window_states() {
  bool remembered = false;
  for (const auto& [label, window] : windows_) {
    if (window->is_open() && window->remembers_placement()) {
      if (!window_states_) {
        window_states_ = read_window_state_file(window_state_path());
      }
      (*window_states_)[label] = window->placement();
      remembered = true;
    }
  }
  if (remembered) {
    write_window_state_file(window_state_path(), *window_states_);
  }
}

}  // namespace zenvaro::shell::gtk
