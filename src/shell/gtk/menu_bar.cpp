/*
 * Builds a GTK menu bar from a menu model and turns activated items back into model items. Each
 * item except a separator gets a binding that records its widget, its signal handler and its
 * position in the model. Clicks use the position to find the item, and set_checked searches the
 * same bindings by id. Bindings point back at the view, so it must stay at the address where it
 * was built.
 */
#include "shell/gtk/menu_bar.hpp"

#include "shell/gio/glib_helpers.hpp"
#include "shell/gtk/menu_text.hpp"

namespace zenvaro::shell::gtk {

MenuBarView::MenuBarView(const MenuBar& model, GtkAccelGroup* accelerators,
                         std::function<void(const std::string& id)> chosen, std::function<void()> close_window)
    : model_(model), chosen_(std::move(chosen)), close_window_(std::move(close_window)), bar_(gtk_menu_bar_new()) {
  // Counts by index because the two indexes form the position stored in each binding: the third
  // item of the first menu is {0, 2}.
  for (std::size_t menu_index = 0; menu_index < model_.size(); ++menu_index) {
    const Menu& menu = model_[menu_index];
    GtkWidget* title = gtk_menu_item_new_with_mnemonic(mnemonic_label(menu.label).c_str());
    GtkWidget* submenu = gtk_menu_new();
    gtk_menu_set_accel_group(GTK_MENU(submenu), accelerators);
    for (std::size_t item_index = 0; item_index < menu.items.size(); ++item_index) {
      gtk_menu_shell_append(GTK_MENU_SHELL(submenu),
                            make_item(menu.items[item_index], MenuPosition{menu_index, item_index}, accelerators));
    }
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(title), submenu);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar_), title);
  }
}

// The returned widget still has its floating reference, which the submenu takes over when the item
// is appended.
GtkWidget* MenuBarView::make_item(const MenuItem& item, MenuPosition position, GtkAccelGroup* accelerators) {
  if (item.kind == MenuItem::Kind::separator) {
    // Returns before a binding is made, so a separator cannot be chosen or found by set_checked.
    return gtk_separator_menu_item_new();
  }
  const std::string label = mnemonic_label(item.label);
  GtkWidget* widget = nullptr;
  if (item.kind == MenuItem::Kind::check) {
    widget = gtk_check_menu_item_new_with_mnemonic(label.c_str());
    // Set before the handler is connected, so an item that starts out checked does not report a
    // choice while the bar is being built.
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item.checked ? TRUE : FALSE);
  } else {
    widget = gtk_menu_item_new_with_mnemonic(label.c_str());
  }
  // An accelerator that does not parse leaves the item without a shortcut. One that does emits
  // "activate", so keys and clicks arrive at the same handler.
  if (const auto accelerator = parse_accelerator(item.accelerator)) {
    gtk_widget_add_accelerator(widget, "activate", accelerators, accelerator->key, accelerator->modifiers,
                               GTK_ACCEL_VISIBLE);
  }
  // The handler keeps this address, so the binding lives on the heap: when bindings_ grows, only
  // the owning pointers move. Its handler id is 0 until the connection, which needs the address
  // first, has been made.
  auto binding = std::make_unique<Binding>(Binding{this, position, widget, 0});
  binding->handler = glib::connect_signal(widget, "activate", &item_activated_cb, binding.get());
  bindings_.push_back(std::move(binding));
  return widget;
}

void MenuBarView::item_activated_cb(GtkMenuItem*, gpointer data) {
  const auto* binding = static_cast<const Binding*>(data);
  MenuBarView& view = *binding->view;
  const MenuItem& item = view.item_at(binding->position);
  // Tested before the id, so a close item closes the window even if it has an id, and that id is
  // not reported.
  if (item.kind == MenuItem::Kind::close_window) {
    if (view.close_window_) {
      view.close_window_();
    }
  } else if (!item.id.empty() && view.chosen_) {
    view.chosen_(item.id);
  }
}

const MenuItem& MenuBarView::item_at(MenuPosition position) const {
  return model_[position.menu].items[position.item];
}

bool MenuBarView::set_checked(const std::string& id, bool checked) {
  // Bindings follow the model's order, so the first match is the first item.
  for (const auto& binding : bindings_) {
    const MenuItem& item = item_at(binding->position);
    if (item.id != id) {
      continue;
    }
    // An id that belongs to another kind of item gives false, just like an unknown id.
    if (item.kind != MenuItem::Kind::check) {
      return false;
    }
    // Changing the mark emits "activate", which must not look like a click.
    g_signal_handler_block(binding->widget, binding->handler);
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(binding->widget), checked ? TRUE : FALSE);
    // GTK emits "activate" inside the call above, so blocking around that one call is enough, and
    // later clicks are reported again.
    g_signal_handler_unblock(binding->widget, binding->handler);
    return true;
  }
  return false;
}

}  // namespace zenvaro::shell::gtk
