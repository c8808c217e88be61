/*
 * Turns a price alert into a title and a body and passes them to the shell on the main thread.
 * Both strings are finished before the hand-over, and the coroutine resumes when the shell's
 * callback completes the request.
 */
#include "alerts/alert_notification.hpp"

#include <functional>
#include <utility>

#include "state/main_thread.hpp"
#include "support/encoding/utf8.hpp"

namespace zenvaro::alerts {

std::string alert_title(const Alert& alert) {
  if (!alert.card_name) return untitled_alert_title;
  std::string title = alert_title_prefix + *alert.card_name;
  if (alert.set_name) title += " (" + *alert.set_name + ")";
  return title;
}

std::string alert_body(const std::optional<std::string>& message) {
  if (!message) return fallback_alert_body;
  // Characters, never part of one.
  const std::string_view text(*message);
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size(); at += encoding::next_utf8(text.substr(at)).length) {
    // Tested before counting, so exactly 500 characters leave the loop uncut. The cut falls where
    // character 501 starts: after 500 two-byte characters, at byte 1000.
    if (characters == alert_body_characters) return message->substr(0, at) + "\u2026";
    ++characters;
  }
  return *message;
}

boost::asio::awaitable<void> show_alert_notification(shell::Shell& shell, Alert alert,
                                                     std::optional<std::string> message) {
  // The closure owns both strings but only refers to the shell, which must outlive the request.
  std::function<void(async::Completion<bool>)> show = [&shell, title = alert_title(alert),
                                                       body = alert_body(message)](async::Completion<bool> done) {
    shell.show_notification(title, body, [done](bool shown) { done.complete(shown); });
  };
  auto shown = ask_main_thread<bool>(shell, std::move(show));
  // Whether the server took it changes nothing: the alert counts as seen.
  static_cast<void>(co_await std::move(shown));
}

}  // namespace zenvaro::alerts
