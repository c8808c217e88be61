#include "updates/update_dialogs.hpp"

#include <cstdint>

namespace zenvaro::updates {
namespace {

constexpr const char* title = "Update Zenvaro";

shell::MessageBox box(shell::MessageBox::Kind kind, std::string text) {
  shell::MessageBox result;
  result.kind = kind;
  result.title = title;
  result.text = std::move(text);
  return result;
}

// The White_Space property of the Unicode Character Database.
bool is_white_space(std::uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The next code point of UTF-8 text; text that is not UTF-8 gives a
// non-space value, so it counts as content.
std::uint32_t next_code_point(std::string_view& text) {
  const auto lead = static_cast<unsigned char>(text.front());
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || length > text.size()) {
    text.remove_prefix(1);
    return 0xFFFD;
  }
  std::uint32_t c = length == 1 ? lead : lead & (0xFFu >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) {
      text.remove_prefix(1);
      return 0xFFFD;
    }
    c = (c << 6) | (next & 0x3F);
  }
  text.remove_prefix(length);
  return c;
}

}  // namespace

bool is_blank(std::string_view text) {
  while (!text.empty()) {
    if (!is_white_space(next_code_point(text))) return false;
  }
  return true;
}

shell::MessageBox check_failed_box(std::string_view description) {
  return box(shell::MessageBox::Kind::warning, "Couldn't check for updates: " + std::string(description));
}

shell::MessageBox up_to_date_box(std::string_view current_version) {
  return box(shell::MessageBox::Kind::information,
             "You have the latest version of Zenvaro (" + std::string(current_version) + ").");
}

shell::MessageBox offer_box(const OfferedUpdate& update, std::string_view current_version) {
  std::string text = "Zenvaro " + update.version + " is available (you have " + std::string(current_version) + ").";
  if (update.notes && !is_blank(*update.notes)) text += "\n\n" + *update.notes;
  text += "\n\nInstall it now? Zenvaro closes while the installer runs.";
  shell::MessageBox result = box(shell::MessageBox::Kind::information, std::move(text));
  result.buttons = {"Install now", "Later"};
  return result;
}

shell::MessageBox install_failed_box(std::string_view description) {
  return box(shell::MessageBox::Kind::error, "The update couldn't be installed: " + std::string(description));
}

}  // namespace zenvaro::updates
