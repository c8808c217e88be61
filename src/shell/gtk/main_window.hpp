#pragma once

// One top-level window: its menu bar above a web view that fills the rest,
// the hooks the behaviour attached, and what the window-state file needs.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/gio/glib_helpers.hpp"
#include "shell/gtk/menu_bar.hpp"
#include "shell/gtk/window_placement.hpp"
#include "shell/gtk/window_state.hpp"
#include "shell/shell.hpp"

namespace zenvaro::shell::gtk {

// What the window reports to the shell, on the main thread.
struct MainWindowEvents {
  std::function<void(const std::string& id)> menu_item;
  // The user asked to close the window; it is still open.
  std::function<void()> closing;
  // The window is gone.
  std::function<void()> destroyed;
};

class MainWindow {
 public:
  // `page` is the web view the window shows, already loading its first
  // page. `placement` (a remembered record) replaces the size and position
  // of `options`.
  MainWindow(GtkApplication* application, glib::GObjectPtr<WebKitWebView> page, const WindowOptions& options,
             WindowHooks hooks, MainWindowEvents events, const std::optional<WindowStateRecord>& placement);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;
  ~MainWindow();

  [[nodiscard]] bool is_open() const { return window_ != nullptr; }
  [[nodiscard]] GtkWindow* window() const { return GTK_WINDOW(window_); }
  [[nodiscard]] WebKitWebView* web_view() const { return web_view_; }
  [[nodiscard]] bool remembers_placement() const { return remember_placement_; }
  [[nodiscard]] WindowStateRecord placement() const;
  [[nodiscard]] bool is_fullscreen() const;
  [[nodiscard]] MenuBarView& menu_bar() { return *menu_bar_; }
  [[nodiscard]] const MenuBarView& menu_bar() const { return *menu_bar_; }

  // Restores when minimized, shows and gives keyboard focus.
  void focus();
  void set_fullscreen(bool fullscreen);

 private:
  void build_layout(const WindowOptions& options, GtkAccelGroup* accelerators);
  void place(const WindowOptions& options, const std::optional<WindowStateRecord>& placement);
  void close_active_window();

  static gboolean delete_event_cb(GtkWidget* widget, GdkEvent* event, gpointer self);
  static void destroy_cb(GtkWidget* widget, gpointer self);
  static gboolean focus_in_event_cb(GtkWidget* widget, GdkEventFocus* event, gpointer self);

  GtkApplication* application_;
  WindowHooks hooks_;
  MainWindowEvents events_;
  bool remember_placement_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* web_view_ = nullptr;
  std::unique_ptr<MenuBarView> menu_bar_;
  std::unique_ptr<PlacementTracker> tracker_;
};

}  // namespace zenvaro::shell::gtk
