#pragma once

// The GTK shell's state: the application, the web context shared by its
// windows, the windows by label, and the remembered placements.

#include <atomic>
#include <map>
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
  GtkShell(const GtkShell&) = delete;
  GtkShell& operator=(const GtkShell&) = delete;
  ~GtkShell() override;

  [[nodiscard]] RunResult run(const ApplicationOptions& options, ApplicationCallbacks callbacks) override;
  void dispatch(std::function<void()> work) override;

  [[nodiscard]] std::optional<std::string> create_window(const WindowOptions& options, WindowHooks hooks) override;
  [[nodiscard]] bool has_window(const std::string& label) const override;
  [[nodiscard]] std::optional<std::string> user_agent(const std::string& label) const override;
  bool set_user_agent(const std::string& label, const std::string& user_agent) override;
  [[nodiscard]] std::optional<std::string> current_address(const std::string& label) const override;
  bool navigate(const std::string& label, const std::string& address) override;
  bool reload(const std::string& label) override;
  bool run_script(const std::string& label, const std::string& script) override;
  void evaluate_script(const std::string& label, const std::string& script,
                       std::function<void(std::optional<std::string> json)> done) override;
  void cookie_names(const std::string& label, const std::string& address,
                    std::function<void(std::optional<std::vector<std::string>> names)> done) override;
  bool set_title(const std::string& label, const std::string& title) override;
  void focus(const std::string& label) override;
  [[nodiscard]] std::optional<bool> is_fullscreen(const std::string& label) const override;
  bool set_fullscreen(const std::string& label, bool fullscreen) override;
  bool set_menu_checked(const std::string& label, MenuPosition position, bool checked) override;
  [[nodiscard]] std::optional<MenuBar> menu(const std::string& label) const override;

  void show_message(const MessageBox& box, MessageAnswer answer) override;
  bool open_external(const std::string& address) override;
  void show_notification(const std::string& title, const std::string& body,
                         std::function<void(bool shown)> done) override;

  [[nodiscard]] std::filesystem::path data_dir() const override;

  [[nodiscard]] std::optional<std::string> read_credential(const std::string& target,
                                                           const std::string& user) override;
  bool write_credential(const std::string& target, const std::string& user, const std::string& secret) override;
  bool delete_credential(const std::string& target, const std::string& user) override;

  void exit(int status) override;
  void prepare_exit() override;

 private:
  // The window with this label while it is open.
  [[nodiscard]] MainWindow* find(const std::string& label) const;
  [[nodiscard]] std::filesystem::path window_state_path() const;
  [[nodiscard]] WebKitWebContext* web_context();
  // A new web view on the shell's context, already loading `address`, with
  // the start-up trace attached.
  [[nodiscard]] glib::GObjectPtr<WebKitWebView> start_page(const std::string& address);
  // Starts loading the main window's first page before the window exists;
  // the main window takes that view when it is built.
  void start_main_window_page(const std::string& address);
  // The view that a window of `options` shows: the one started early when
  // `options` are the main window's on the same page, else a new one. An
  // early view that is not taken is dropped.
  [[nodiscard]] glib::GObjectPtr<WebKitWebView> loading_view(const WindowOptions& options);
  // Records the placement of every open window that remembers it, then writes the file.
  void save_window_states();
  void window_closing(const std::string& label);
  void window_destroyed(const std::string& label);
  void quit(int status);
  gint handle_command_line(GApplicationCommandLine* command_line);

  static gint command_line_cb(GApplication* application, GApplicationCommandLine* command_line, gpointer self);

  ApplicationOptions options_;
  ApplicationCallbacks callbacks_;
  glib::GObjectPtr<GApplication> application_;
  glib::GObjectPtr<WebKitWebContext> web_context_;
  glib::GObjectPtr<WebKitWebView> started_view_;
  std::string started_page_;
  std::map<std::string, std::unique_ptr<MainWindow>, std::less<>> windows_;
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
