#include "alerts/alert_notification.hpp"

#include <functional>
#include <utility>

#include "support/async/completion.hpp"

namespace zenvaro::alerts {

std::string alert_title(const Alert& alert) {
  if (!alert.card_name) return untitled_alert_title;
  std::string title = alert_title_prefix + *alert.card_name;
  if (alert.set_name) title += " (" + *alert.set_name + ")";
  return title;
}

std::string alert_body(const std::optional<std::string>& message) {
  if (!message) return fallback_alert_body;
  // The message is UTF-8: a character starts at every byte that is not a
  // continuation byte.
  std::size_t characters = 0;
  for (std::size_t at = 0; at < message->size(); ++at) {
    if ((static_cast<unsigned char>((*message)[at]) & 0xC0) == 0x80) continue;
    if (characters == alert_body_characters) return message->substr(0, at) + "\u2026";
    ++characters;
  }
  return *message;
}

boost::asio::awaitable<void> show_alert_notification(shell::Shell& shell, Alert alert,
                                                     std::optional<std::string> message) {
  shell::Shell* target = &shell;
  std::function<void(async::Completion<bool>)> show = [target, title = alert_title(alert),
                                                       body = alert_body(message)](async::Completion<bool> done) {
    target->show_notification(title, body, [done](bool shown) { done.complete(shown); });
  };
  async::MainThreadPost post = [target](std::function<void()> job) { target->dispatch(std::move(job)); };
  auto shown = async::ask_main_thread<bool>(std::move(post), std::move(show));
  // Whether the server took it changes nothing: the alert counts as seen.
  static_cast<void>(co_await std::move(shown));
}

}  // namespace zenvaro::alerts
