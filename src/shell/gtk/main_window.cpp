/*
 * Builds one top-level window around a web view that is already loading and passes GTK's signals
 * on to its owner. The constructor fills the window, places it, starts the tracker and connects
 * the signals before it shows anything. The end can come from two sides. When GTK destroys the
 * widget, destroy_cb clears the pointers and this object stays behind as a closed window; when the
 * object is deleted first, the destructor disconnects and destroys the widget itself.
 */
#include "shell/gtk/main_window.hpp"

#include <cstdio>

#include "shell/gio/glib_helpers.hpp"
#include "shell/gtk/startup_trace.hpp"
#include "shell/gtk/web_view.hpp"
#include "shell/gtk/window_manager.hpp"
#include "shell/gtk/zoom.hpp"
#include "support/trace/phase_trace.hpp"

namespace zenvaro::shell::gtk {
namespace {

// The window's own ground shows wherever the web view has not painted yet.
void paint_ground(GtkWidget* window, std::uint32_t rgb) {
  // The mask leaves six hex digits and the padding keeps leading zeros, so 0x0000ff gives
  // "#0000ff". The rule is then 37 characters long and fits with its terminator.
  char css[64];
  std::snprintf(css, sizeof css, "window { background-color: #%06x; }", static_cast<unsigned>(rgb & 0xffffff));
  // The style context takes its own reference, so the local one can be dropped at the end.
  glib::GObjectPtr<GtkCssProvider> provider(gtk_css_provider_new());
  gtk_css_provider_load_from_data(provider.get(), css, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(provider.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace

// `page` holds the view until build_layout packs it into the window. After that the container
// keeps it alive, and web_view_ is a borrowed pointer that is valid only while the window exists.
MainWindow::MainWindow(GtkApplication* application, glib::GObjectPtr<WebKitWebView> page, const WindowOptions& options,
                       WindowHooks hooks, MainWindowEvents events,
                       const std::optional<WindowStateRecord>& placement)
    : application_(application),
      hooks_(std::move(hooks)),
      events_(std::move(events)),
      remember_placement_(options.remember_placement),
      window_(gtk_application_window_new(application)),
      web_view_(page.get()) {
  // The bar packed by build_layout is the one to show, so GTK's own display of an application menu
  // is turned off.
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window_), FALSE);
  gtk_window_set_title(GTK_WINDOW(window_), options.title.c_str());
  paint_ground(window_, options.background_rgb);
  glib::GObjectPtr<GtkAccelGroup> accelerators(gtk_accel_group_new());
  gtk_window_add_accel_group(GTK_WINDOW(window_), accelerators.get());
  set_ground(web_view_, options.background_rgb);
  build_layout(options, accelerators.get());
  // Needs the finished layout, because it measures the menu bar.
  place(options, placement);
  tracker_ = std::make_unique<PlacementTracker>(GTK_WINDOW(window_), placement);

  // The three handlers carry `this` as their data, which is how the destructor finds and
  // disconnects them.
  glib::connect_signal(window_, "delete-event", &delete_event_cb, this);
  glib::connect_signal(window_, "destroy", &destroy_cb, this);
  glib::connect_signal(window_, "focus-in-event", &focus_in_event_cb, this);
  // The view has seen nothing of its load yet: its signals come from the
  // event loop, which has not run since the load began.
  attach_hooks(web_view_, &hooks_);
  // An invisible window is complete in all other respects and appears on the first call of
  // focus().
  if (options.visible) {
    trace_window_painted(window_);
    gtk_widget_show(window_);
    trace::phase("window-shown");
  }
}

MainWindow::~MainWindow() {
  // destroy_cb has already run, so the widgets are gone and there is nothing left to undo.
  if (window_ == nullptr) {
    return;
  }
  // Must come before the widget is destroyed: otherwise destroy_cb would run on a half-destroyed
  // object and report to the owner that is deleting it.
  g_signal_handlers_disconnect_by_data(window_, this);
  // The view was given a pointer to hooks_, a member that is about to go.
  detach_hooks(web_view_);
  tracker_.reset();
  gtk_widget_destroy(window_);
}

void MainWindow::build_layout(const WindowOptions& options, GtkAccelGroup* accelerators) {
  menu_bar_ = std::make_unique<MenuBarView>(
      options.menu, accelerators,
      [this](const std::string& id) {
        if (events_.menu_item) {
          events_.menu_item(id);
        }
      },
      [this] { close_active_window(); });
  // The minimum applies to the page's area, below the menu bar.
  gtk_widget_set_size_request(GTK_WIDGET(web_view_), options.min_width, options.min_height);
  enable_zoom(accelerators, web_view_);

  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  // The bar keeps its own height, and the view packed next expands into all the space that
  // remains.
  gtk_box_pack_start(GTK_BOX(column), menu_bar_->widget(), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), GTK_WIDGET(web_view_), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window_), column);
  // Shows the contents only. The window itself stays hidden until the constructor or focus() shows
  // it.
  gtk_widget_show_all(column);
}

void MainWindow::place(const WindowOptions& options, const std::optional<WindowStateRecord>& placement) {
  // The size asked for is the page's area; the menu bar comes on top.
  int menu_height = 0;
  // Uses the bar's natural height: a page of 700 under a bar of 27 asks for a window of 727.
  gtk_widget_get_preferred_height(menu_bar_->widget(), nullptr, &menu_height);
  gtk_window_set_default_size(GTK_WINDOW(window_), options.width, options.height + menu_height);
  gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
  // Applied last, so that a remembered placement wins over the default size and the centring
  // above.
  if (placement) {
    apply_placement(GTK_WINDOW(window_), *placement);
  }
}

bool MainWindow::is_fullscreen() const { return tracker_ != nullptr && tracker_->fullscreen(); }

// After the window is destroyed this gives an empty record, so test is_open() before storing the
// result.
WindowStateRecord MainWindow::placement() const { return tracker_ != nullptr ? tracker_->record() : WindowStateRecord{}; }

void MainWindow::focus() {
  gtk_window_deiconify(GTK_WINDOW(window_));
  gtk_widget_show(window_);
  gtk_window_present(GTK_WINDOW(window_));
}

void MainWindow::set_fullscreen(bool fullscreen) {
  GtkWindow* window = GTK_WINDOW(window_);
  if (window_manager_does_fullscreen(window_)) {
    if (fullscreen) {
      gtk_window_fullscreen(window);
    } else {
      gtk_window_unfullscreen(window);
    }
    return;
  }
  // With no window manager to do it, the window covers its monitor itself.
  if (fullscreen == tracker_->fullscreen()) {
    return;
  }
  const GdkRectangle area = fullscreen ? monitor_area(window_) : tracker_->normal_geometry();
  // No window manager reports this change, so the tracker is told directly; the comparison above
  // and is_fullscreen() both read its answer.
  tracker_->set_emulated_fullscreen(fullscreen);
  gtk_window_move(window, area.x, area.y);
  gtk_window_resize(window, area.width, area.height);
}

void MainWindow::close_active_window() {
  // The active window may be another one of the application, such as a dialog, and then that one
  // closes. gtk_window_close acts like the close button, so the main window still passes through
  // delete_event_cb.
  GtkWindow* active = gtk_application_get_active_window(application_);
  gtk_window_close(active != nullptr ? active : GTK_WINDOW(window_));
}

gboolean MainWindow::delete_event_cb(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  if (window->events_.closing) {
    window->events_.closing();
  }
  // FALSE lets GTK go on and destroy the window, which leads to destroy_cb. The closing event
  // therefore runs while size and position can still be read.
  return FALSE;
}

void MainWindow::destroy_cb(GtkWidget*, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  // The tracker and both pointers are cleared before the owner is told, so is_open() is already
  // false inside the destroyed callback.
  window->tracker_.reset();
  window->window_ = nullptr;
  window->web_view_ = nullptr;
  if (window->events_.destroyed) {
    window->events_.destroyed();
  }
}

gboolean MainWindow::focus_in_event_cb(GtkWidget*, GdkEventFocus*, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  if (window->hooks_.focus_gained) {
    window->hooks_.focus_gained();
  }
  // FALSE leaves GTK's own focus handling to run as well.
  return FALSE;
}

}  // namespace zenvaro::shell::gtk
