#pragma once

// A window's placement as the window-state file records it: followed while
// the window lives, applied when it is created, and the file itself.

#include <filesystem>
#include <optional>

#include <gtk/gtk.h>

#include "shell/gtk/window_state.hpp"

namespace zenvaro::shell::gtk {

// Follows a window's state flags and its last size and position outside the
// maximized, full-screen and minimized states, so that a maximized window
// is remembered with the placement it returns to.
class PlacementTracker {
 public:
  // `window` must outlive the tracker; created once the window has its
  // default size and position, before it is shown. `stored` is the record
  // the window was placed from, if any.
  PlacementTracker(GtkWindow* window, std::optional<WindowStateRecord> stored);
  PlacementTracker(const PlacementTracker&) = delete;
  PlacementTracker& operator=(const PlacementTracker&) = delete;
  ~PlacementTracker();

  [[nodiscard]] bool fullscreen() const { return emulated_fullscreen_ || (state_ & GDK_WINDOW_STATE_FULLSCREEN) != 0; }
  // The window covers its monitor by the program's own doing, not the
  // window manager's; its normal placement is kept meanwhile.
  void set_emulated_fullscreen(bool fullscreen) { emulated_fullscreen_ = fullscreen; }
  // The last size and position outside the unusual states, in logical pixels.
  [[nodiscard]] GdkRectangle normal_geometry() const { return {normal_x_, normal_y_, normal_width_, normal_height_}; }
  [[nodiscard]] bool minimized() const { return (state_ & GDK_WINDOW_STATE_ICONIFIED) != 0; }
  // The record to write, in physical pixels.
  [[nodiscard]] WindowStateRecord record() const;

 private:
  [[nodiscard]] bool in_normal_state() const;
  void remember_normal_geometry();

  static gboolean configure_event_cb(GtkWidget* widget, GdkEventConfigure* event, gpointer self);
  static gboolean window_state_event_cb(GtkWidget* widget, GdkEventWindowState* event, gpointer self);

  GtkWindow* window_;
  std::optional<WindowStateRecord> stored_;
  GdkWindowState state_ = GdkWindowState{};
  bool emulated_fullscreen_ = false;
  int normal_width_ = 0;
  int normal_height_ = 0;
  int normal_x_ = 0;
  int normal_y_ = 0;
};

// Gives an unshown window the remembered size, position (when it lies on a
// connected monitor, and the display lets windows be placed; otherwise the
// window stays centred) and maximized state. Visibility, frame and full
// screen are never applied.
void apply_placement(GtkWindow* window, const WindowStateRecord& record);

// The records of the file; none when it is missing or broken.
[[nodiscard]] WindowStates read_window_state_file(const std::filesystem::path& path);
// Replaces the file in one step; false when it could not be written.
bool write_window_state_file(const std::filesystem::path& path, const WindowStates& states);

}  // namespace zenvaro::shell::gtk
