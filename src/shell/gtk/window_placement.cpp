/*
 * Carries window placement between live GTK windows and their stored records. A PlacementTracker
 * listens to two signals of its window: the state signal stores the flags, and the configure
 * handler consults them to decide whether the reported geometry is a normal one worth keeping.
 * From both, record() builds a record in physical pixels, and apply_placement() divides by the
 * scale again to set up a new window. The two file functions do only the disk access and leave the
 * text format to parse_window_states and window_states_json.
 */
#include "shell/gtk/window_placement.hpp"

#include <gdk/gdkwayland.h>

#include <cstdint>
#include <string>
#include <utility>

#include "shell/gio/glib_helpers.hpp"

namespace zenvaro::shell::gtk {
namespace {

// OR-ing the enumerators gives a plain integer in C++, hence the cast back. Flags outside this
// mask, such as tiled or focused, still count as the normal state.
constexpr auto unusual_states =
    static_cast<GdkWindowState>(GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_ICONIFIED);

// A Wayland window can neither read nor set its position: what GTK reports
// there is always 0, 0.
bool has_positions(GtkWindow* window) { return !GDK_IS_WAYLAND_DISPLAY(gtk_widget_get_display(GTK_WIDGET(window))); }

// Takes logical coordinates, as GDK's monitor geometry does. The right and bottom edges are
// exclusive: a monitor at x 0 with width 1920 holds 0 to 1919, and 1920 belongs to its neighbour.
bool on_a_monitor(GdkDisplay* display, int x, int y) {
  const int monitors = gdk_display_get_n_monitors(display);
  for (int i = 0; i < monitors; ++i) {
    GdkRectangle area;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
    if (x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height) {
      return true;
    }
  }
  return false;
}

// At scale 2, a logical 1280 becomes 2560. Zero and negative sizes become 0, which apply_placement
// takes as no size; a negative one cast to unsigned would turn into a huge width.
std::uint32_t physical_size(int logical, int scale) {
  return logical > 0 ? static_cast<std::uint32_t>(logical) * static_cast<std::uint32_t>(scale) : 0;
}

}  // namespace

PlacementTracker::PlacementTracker(GtkWindow* window, std::optional<WindowStateRecord> stored)
    : window_(window), stored_(std::move(stored)) {
  // Until the window is shown in its normal state (a window that starts
  // maximized may never be), its normal placement is the one it was given.
  gtk_window_get_default_size(window, &normal_width_, &normal_height_);
  gtk_window_get_position(window, &normal_x_, &normal_y_);
  glib::connect_signal(window, "configure-event", &configure_event_cb, this);
  glib::connect_signal(window, "window-state-event", &window_state_event_cb, this);
}

// Both handlers were connected with this tracker as their data, so one call removes the two. Left
// connected, they would run on a destroyed tracker at the window's next event.
PlacementTracker::~PlacementTracker() { g_signal_handlers_disconnect_by_data(window_, this); }

// Emulated full screen is tested apart from the flags because the window manager does not know of
// it and so sets none.
bool PlacementTracker::in_normal_state() const { return !emulated_fullscreen_ && (state_ & unusual_states) == 0; }

void PlacementTracker::remember_normal_geometry() {
  gtk_window_get_size(window_, &normal_width_, &normal_height_);
  gtk_window_get_position(window_, &normal_x_, &normal_y_);
}

gboolean PlacementTracker::configure_event_cb(GtkWidget*, GdkEventConfigure*, gpointer self) {
  auto* tracker = static_cast<PlacementTracker*>(self);
  if (tracker->in_normal_state()) {
    tracker->remember_normal_geometry();
  }
  // FALSE lets the event travel on to the other handlers, GTK's own included; the tracker only
  // watches.
  return FALSE;
}

gboolean PlacementTracker::window_state_event_cb(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  static_cast<PlacementTracker*>(self)->state_ = event->new_window_state;
  return FALSE;
}

WindowStateRecord PlacementTracker::record() const {
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  WindowStateRecord record;
  const bool maximized = (state_ & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  // Outside the maximized state the position to remember is the normal one.
  int x = normal_x_;
  int y = normal_y_;
  // Only a plainly maximized window is asked for its present position; x and y then differ from
  // prev_x and prev_y. With a normal position of 50, 40, a maximized one of 0, 0 and scale 2, the
  // record holds x 0, y 0, prev_x 100 and prev_y 80.
  if (maximized && !fullscreen() && !minimized() && gtk_widget_get_realized(GTK_WIDGET(window_))) {
    gtk_window_get_position(window_, &x, &y);
  }
  record.width = physical_size(normal_width_, scale);
  record.height = physical_size(normal_height_, scale);
  record.x = x * scale;
  record.y = y * scale;
  record.prev_x = normal_x_ * scale;
  record.prev_y = normal_y_ * scale;
  record.maximized = maximized;
  record.visible = gtk_widget_get_visible(GTK_WIDGET(window_)) != FALSE;
  record.decorated = gtk_window_get_decorated(window_) != FALSE;
  record.fullscreen = fullscreen();
  return has_positions(window_) ? record : keep_stored_position(record, stored_);
}

void apply_placement(GtkWindow* window, const WindowStateRecord& record) {
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
  // A zero in either dimension leaves the window's own default size in place.
  if (record.width > 0 && record.height > 0) {
    gtk_window_set_default_size(window, static_cast<int>(record.width / static_cast<std::uint32_t>(scale)),
                                static_cast<int>(record.height / static_cast<std::uint32_t>(scale)));
  }
  // A maximized window goes back to where it was before it was maximized.
  const int x = (record.maximized ? record.prev_x : record.x) / scale;
  const int y = (record.maximized ? record.prev_y : record.y) / scale;
  // The test uses the scaled-down coordinates. The position keep_stored_position gives a window
  // never placed fails here, so that window is not moved.
  if (has_positions(window) && on_a_monitor(gtk_widget_get_display(GTK_WIDGET(window)), x, y)) {
    // Drops the window's automatic placement, so that the coordinates of the move below are the
    // ones that count.
    gtk_window_set_position(window, GTK_WIN_POS_NONE);
    gtk_window_move(window, x, y);
  }
  // Comes after size and position are set, so that these remain as the placement to return to when
  // the window is unmaximized.
  if (record.maximized) {
    gtk_window_maximize(window);
  }
}

WindowStates read_window_state_file(const std::filesystem::path& path) {
  gchar* contents = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) {
    return {};
  }
  // Holds the buffer GLib allocated until parsing is done; the parsed records keep their own
  // copies of the labels and refer to nothing in it.
  const glib::GCharPtr owned(contents);
  return parse_window_states(std::string_view(contents, length));
}

bool write_window_state_file(const std::filesystem::path& path, const WindowStates& states) {
  // Succeeds as well when the directory already exists. A directory created here is open to the
  // user alone, as the 0600 of the file is.
  if (g_mkdir_with_parents(path.parent_path().c_str(), 0700) != 0) {
    return false;
  }
  const std::string text = window_states_json(states);
  // Written to a temporary file beside it and renamed over it.
  return g_file_set_contents_full(path.c_str(), text.data(), static_cast<gssize>(text.size()),
                                  G_FILE_SET_CONTENTS_CONSISTENT, 0600, nullptr) != FALSE;
}

}  // namespace zenvaro::shell::gtk
