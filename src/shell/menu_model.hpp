#pragma once

// The menu bar as data: built by the behaviour, drawn by the window shell.

#include <string>
#include <vector>

namespace zenvaro::shell {

struct MenuItem {
  enum class Kind { item, check, separator, close_window };
  Kind kind = Kind::item;
  std::string label;        // "&" marks the access key
  std::string id;           // empty for separators and the close-window item
  std::string accelerator;  // e.g. "Ctrl+Shift+F", "Alt+Home", "F11"; empty for none
  bool checked = false;     // check items only
};

struct Menu {
  std::string label;
  std::vector<MenuItem> items;
};

using MenuBar = std::vector<Menu>;

}  // namespace zenvaro::shell
