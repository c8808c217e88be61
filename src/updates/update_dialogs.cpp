/*
 * Builds the message boxes of the update feature as plain values; opening them and handling an
 * answer is left to the caller. One helper sets kind, title and text, and the offer alone adds two
 * named buttons on top.
 */
#include "updates/update_dialogs.hpp"

#include "support/encoding/utf8.hpp"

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

}  // namespace

bool is_blank(std::string_view text) { return encoding::trim_white_space(text).empty(); }

shell::MessageBox check_failed_box(std::string_view description) {
  return box(shell::MessageBox::Kind::warning, "Couldn't check for updates: " + std::string(description));
}

shell::MessageBox up_to_date_box(std::string_view current_version) {
  return box(shell::MessageBox::Kind::information,
             "You have the latest version of Zenvaro (" + std::string(current_version) + ").");
}

shell::MessageBox offer_box(const OfferedUpdate& update, std::string_view current_version) {
  std::string text = "Zenvaro " + update.version + " is available (you have " + std::string(current_version) + ").";
  // The blank test only decides whether the notes appear. Notes that do appear keep their own
  // spaces and line breaks, so "  Faster start.\n" goes in untrimmed.
  if (update.notes && !is_blank(*update.notes)) text += "\n\n" + *update.notes;
  text += "\n\nInstall it now? Zenvaro closes while the installer runs.";
  shell::MessageBox result = box(shell::MessageBox::Kind::information, std::move(text));
  // Offer only: the other boxes keep the default `buttons`.
  result.buttons = {"Install now", "Later"};
  return result;
}

shell::MessageBox install_failed_box(std::string_view description) {
  return box(shell::MessageBox::Kind::error, "The update couldn't be installed: " + std::string(description));
}

}  // namespace zenvaro::updates
