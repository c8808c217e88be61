#pragma once

// The window-state file: one record per window key, kept in physical
// pixels. Reading and writing the text are pure so that the exact format
// (member order, indentation, what counts as broken) is checked without a
// display.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zenvaro::shell::gtk {

struct WindowStateRecord {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t prev_x = 0;
  std::int32_t prev_y = 0;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;
  friend bool operator==(const WindowStateRecord&, const WindowStateRecord&) = default;
};

using WindowStates = std::map<std::string, WindowStateRecord, std::less<>>;

// The key of the main window's record: part of the file's format.
inline constexpr char main_window_state_key[] = "main";

// The record to keep of a window on a display that neither reports nor sets
// window positions (Wayland): its size and states as measured, and the
// position of `stored`, the last one a display with positions saw. A later
// start on such a display then still goes back to that position; without a
// stored record, it centres the window.
[[nodiscard]] WindowStateRecord keep_stored_position(WindowStateRecord measured,
                                                     const std::optional<WindowStateRecord>& stored);

// The records of a file's text. A text that is not a JSON object yields no
// records at all; a label whose record lacks a member or has one of the
// wrong type or out of range is left out.
[[nodiscard]] WindowStates parse_window_states(std::string_view text);

// The file's text: an object keyed by label, each record's ten members in
// their fixed order, indented by two spaces, ending with a line break.
[[nodiscard]] std::string window_states_json(const WindowStates& states);

}  // namespace zenvaro::shell::gtk
