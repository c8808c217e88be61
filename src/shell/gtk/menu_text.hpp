#pragma once

// Menu labels and accelerators as the menu model writes them ("&File",
// "Ctrl+Shift+F") turned into what GTK understands ("_File", a key value and
// modifier mask).

#include <optional>
#include <string>
#include <string_view>

#include <gdk/gdk.h>

namespace zenvaro::shell::gtk {

// "&" marks the access key and becomes "_"; "&&" is a literal "&"; a
// literal "_" is doubled so GTK shows it as written.
[[nodiscard]] std::string mnemonic_label(std::string_view label);

struct Accelerator {
  guint key = 0;
  GdkModifierType modifiers = GdkModifierType{};
  friend bool operator==(const Accelerator&, const Accelerator&) = default;
};

// Modifiers (Ctrl, Shift, Alt, Super and their common spellings, any case)
// joined by "+" and ending in one key: a letter, a digit, F1 to F24 or a
// named key such as Home or PageDown. Nothing for any other text.
[[nodiscard]] std::optional<Accelerator> parse_accelerator(std::string_view text);

}  // namespace zenvaro::shell::gtk
