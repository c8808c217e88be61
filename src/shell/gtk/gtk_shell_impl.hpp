#pragma once

// The GTK shell's state: the application, the web context, the main window
// and the remembered placements.

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/gio/glib_helpers.hpp"
#include "shell/gtk/main_window.hpp"
#include "shell/gtk/window_state.hpp"
#include "shell/shell.hpp"

namespace zenvaro::shell::gtk {

class GtkShell final : public Shell {
 public:
  GtkShell() = default;
  ~GtkShell() override;

 private:
  [[nodiscard]] RunResult run_impl(const ApplicationOptions& options, ApplicationCallbacks callbacks) override;
  void dispatch_impl(std::function<void()> work) override;
  [[nodiscard]] std::optional<std::string> create_window_impl(const WindowOptions& options,
                                                              WindowHooks hooks) override;
  void show_message_impl(const MessageBox& box, MessageAnswer answer) override;
  bool open_external_impl(const std::string& address) override;
  void show_notification_impl(const std::string& title, const std::string& body,
                              std::function<void(bool shown)> done) override;
  [[nodiscard]] std::filesystem::path data_dir_impl() const override;
  void exit_impl(int status) override;
  void prepare_exit_impl() override;

  [[nodiscard]] bool has_window_impl() const override;
  [[nodiscard]] std::string user_agent_impl() const override;
  void set_user_agent_impl(const std::string& user_agent) override;
  [[nodiscard]] std::optional<std::string> current_address_impl() const override;
  void navigate_impl(const std::string& address) override;
  void reload_impl() override;
  void run_script_impl(const std::string& script) override;
  void evaluate_script_impl(const std::string& script, ScriptDone done) override;
  void cookie_names_impl(const std::string& address, CookieNamesDone done) override;
  void set_title_impl(const std::string& title) override;
  void focus_impl() override;
  [[nodiscard]] bool is_fullscreen_impl() const override;
  void set_fullscreen_impl(bool fullscreen) override;
  bool set_menu_checked_impl(const std::string& id, bool checked) override;

  // The web view of the open main window.
  [[nodiscard]] WebKitWebView* web_view() const { return window_->web_view(); }
  [[nodiscard]] std::filesystem::path window_state_path() const;
  [[nodiscard]] WebKitWebContext* web_context();
  // A new web view on the shell's context, already loading `address`, with
  // the start-up trace attached.
  [[nodiscard]] glib::GObjectPtr<WebKitWebView> start_page(const std::string& address);
  // Starts loading the main window's first page before the window exists;
  // the main window takes that view when it is built.
  void start_main_window_page(const std::string& address);
  // The view that a window of `options` shows: the one started early when
  // it is on the same page, else a new one. An early view that is not taken
  // is dropped.
  [[nodiscard]] glib::GObjectPtr<WebKitWebView> loading_view(const WindowOptions& options);
  // Records the placement of the open window when it remembers it, then writes the file.
  void save_window_states();
  void window_closing();
  void window_destroyed();
  void quit(int status);
  gint handle_command_line(GApplicationCommandLine* command_line);

  static gint command_line_cb(GApplication* application, GApplicationCommandLine* command_line, gpointer self);

  ApplicationOptions options_;
  ApplicationCallbacks callbacks_;
  glib::GObjectPtr<GApplication> application_;
  glib::GObjectPtr<WebKitWebContext> web_context_;
  glib::GObjectPtr<WebKitWebView> started_view_;
  std::string started_page_;
  std::unique_ptr<MainWindow> window_;
  std::optional<WindowStates> window_states_;
  bool set_up_ = false;
  bool icon_set_ = false;
  std::optional<std::string> setup_failure_;
  std::optional<int> exit_status_;
  // Set once the event loop has returned: work dispatched and not yet run
  // is then dropped, since the objects it reaches go away after the loop.
  std::shared_ptr<std::atomic<bool>> loop_ended_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace zenvaro::shell::gtk
