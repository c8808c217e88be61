/*
 * Turns the menu model's label and accelerator text into GTK's form without touching a widget. A
 * label is rewritten in one pass over its characters. An accelerator is split at its plus signs,
 * each part but the last is looked up as a modifier, and the last goes through key_named, which
 * tries a single character, then a function key, then a named key. A part that is not recognised
 * makes the whole result empty, so a caller never gets a half-read accelerator.
 */
#include "shell/gtk/menu_text.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>
#include <vector>

namespace zenvaro::shell::gtk {
namespace {

// The lambda takes unsigned char because tolower is undefined for negative values, which a plain
// char can hold for non-ASCII bytes.
std::string lower(std::string_view text) {
  std::string result(text);
  std::ranges::transform(result, result.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return result;
}

// The table is spelled in lower case, so the name is lowered before the comparison. An empty name
// matches no entry, which is how "+F" is refused.
std::optional<GdkModifierType> modifier_named(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, GdkModifierType>, 9> modifiers = {{
      {"ctrl", GDK_CONTROL_MASK},
      {"control", GDK_CONTROL_MASK},
      {"commandorcontrol", GDK_CONTROL_MASK},
      {"cmdorctrl", GDK_CONTROL_MASK},
      {"shift", GDK_SHIFT_MASK},
      {"alt", GDK_MOD1_MASK},
      {"option", GDK_MOD1_MASK},
      {"super", GDK_SUPER_MASK},
      {"meta", GDK_META_MASK},
  }};
  const std::string wanted = lower(name);
  for (const auto& [spelling, mask] : modifiers) {
    if (spelling == wanted) {
      return mask;
    }
  }
  return std::nullopt;
}

// Key names whose GTK spelling differs from the usual one.
std::string_view gdk_key_name(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> names = {{
      {"pageup", "Page_Up"},
      {"pagedown", "Page_Down"},
      {"esc", "Escape"},
      {"escape", "Escape"},
      {"enter", "Return"},
      {"return", "Return"},
      {"backspace", "BackSpace"},
      {"del", "Delete"},
      {"space", "space"},
      {"plus", "plus"},
      {"minus", "minus"},
      {"arrowup", "Up"},
      {"arrowdown", "Down"},
      {"arrowleft", "Left"},
      {"arrowright", "Right"},
      {"tab", "Tab"},
  }};
  const std::string wanted = lower(name);
  for (const auto& [spelling, gdk_name] : names) {
    if (spelling == wanted) {
      return gdk_name;
    }
  }
  // This hands back the caller's own view, so the result must not outlive the text behind name.
  return name;
}

// "F" and digits: a function key, or nothing past F24 (X knows more,
// keyboards do not have them).
bool is_function_key_name(std::string_view name) {
  return name.size() >= 2 && (name[0] == 'F' || name[0] == 'f') &&
         std::ranges::all_of(name.substr(1), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// Expects a name that passed is_function_key_name: at least one character follows the F and all
// are digits, so stoi cannot throw. The two-digit limit refuses "F011" and the leading-zero check
// refuses "F0". The F keys have consecutive values, so "F11" becomes GDK_KEY_F1 + 10.
std::optional<guint> function_key(std::string_view name) {
  const std::string_view digits = name.substr(1);
  if (digits.size() > 2 || digits[0] == '0') {
    return std::nullopt;
  }
  const int number = std::stoi(std::string(digits));
  if (number > 24) {
    return std::nullopt;
  }
  return GDK_KEY_F1 + static_cast<guint>(number - 1);
}

std::optional<guint> key_named(std::string_view name) {
  if (name.empty()) {
    return std::nullopt;
  }
  if (name.size() == 1) {
    const auto c = static_cast<unsigned char>(name[0]);
    if (std::isalnum(c) == 0) {
      return std::nullopt;
    }
    // Accelerators are matched on the lower-case key value.
    return gdk_unicode_to_keyval(static_cast<guint32>(std::tolower(c)));
  }
  if (is_function_key_name(name)) {
    return function_key(name);
  }
  // Named keys are spelled with a capital first letter ("Home"), as GDK does.
  std::string spelled(gdk_key_name(name));
  // An unchanged name got no other spelling from the table, so its case is normalised here: "END"
  // becomes "End". A name the table did change, such as "PageDown" to "Page_Down", must keep its
  // inner capital and skips this.
  if (spelled == name) {
    spelled = lower(name);
    spelled[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(spelled[0])));
  }
  const guint key = gdk_keyval_from_name(spelled.c_str());
  // GDK answers an unknown name with the void symbol, which must not end up as a menu key.
  if (key == GDK_KEY_VoidSymbol || key == 0) {
    return std::nullopt;
  }
  return key;
}

// Keeps empty parts and returns at least one, so callers may use back() without a check. "Ctrl++"
// gives "Ctrl" and two empty parts. The parts are views into text.
std::vector<std::string_view> split_plus(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t plus = text.find('+', start);
    if (plus == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, plus - start));
    start = plus + 1;
  }
}

}  // namespace

std::string mnemonic_label(std::string_view label) {
  std::string result;
  result.reserve(label.size() + 1);
  for (std::size_t i = 0; i < label.size(); ++i) {
    const char c = label[i];
    if (c == '&') {
      // A pair is consumed together, so "&&&Both" reads as one literal ampersand and then the
      // access key, giving "&_Both".
      if (i + 1 < label.size() && label[i + 1] == '&') {
        result += '&';
        ++i;
      } else {
        result += '_';
      }
    } else if (c == '_') {
      result += "__";
    } else {
      result += c;
    }
  }
  return result;
}

std::optional<Accelerator> parse_accelerator(std::string_view text) {
  const auto parts = split_plus(text);
  Accelerator accelerator;
  // Stops before the last part, which is the key. A lone "F11" therefore skips the loop and keeps
  // an empty modifier mask.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const auto modifier = modifier_named(parts[i]);
    if (!modifier) {
      return std::nullopt;
    }
    accelerator.modifiers = static_cast<GdkModifierType>(accelerator.modifiers | *modifier);
  }
  const auto key = key_named(parts.back());
  if (!key) {
    return std::nullopt;
  }
  accelerator.key = *key;
  return accelerator;
}

}  // namespace zenvaro::shell::gtk
