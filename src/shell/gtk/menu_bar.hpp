#pragma once

// The menu bar drawn from the menu model: mnemonics, accelerators, check
// items and the close-window item.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "shell/menu_model.hpp"

namespace zenvaro::shell::gtk {

class MenuBarView {
 public:
  // `chosen` receives the id of an activated item that has one;
  // `close_window` runs for the close-window item.
  MenuBarView(const MenuBar& model, GtkAccelGroup* accelerators, std::function<void(const std::string& id)> chosen,
              std::function<void()> close_window);
  MenuBarView(const MenuBarView&) = delete;
  MenuBarView& operator=(const MenuBarView&) = delete;

  [[nodiscard]] GtkWidget* widget() const { return bar_; }
  // Sets the mark of the first item with this id without reporting it as
  // chosen; false, and nothing changed, when that item is no check item.
  bool set_checked(const std::string& id, bool checked);

 private:
  // Where an item sits: submenu index and item index inside it.
  struct MenuPosition {
    std::size_t menu = 0;
    std::size_t item = 0;
  };

  struct Binding {
    MenuBarView* view;
    MenuPosition position;
    GtkWidget* widget;
    gulong handler;
  };

  GtkWidget* make_item(const MenuItem& item, MenuPosition position, GtkAccelGroup* accelerators);
  [[nodiscard]] const MenuItem& item_at(MenuPosition position) const;

  static void item_activated_cb(GtkMenuItem* item, gpointer binding);

  MenuBar model_;
  std::function<void(const std::string& id)> chosen_;
  std::function<void()> close_window_;
  GtkWidget* bar_;
  std::vector<std::unique_ptr<Binding>> bindings_;
};

}  // namespace zenvaro::shell::gtk
