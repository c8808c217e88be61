#pragma once

// One desktop notification per newly fired price alert.

#include <cstddef>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "alerts/alert_records.hpp"
#include "shell/shell.hpp"

namespace zenvaro::alerts {

inline constexpr char untitled_alert_title[] = "Zenvaro price alert";
inline constexpr char alert_title_prefix[] = "Price alert: ";
inline constexpr char fallback_alert_body[] = "Your price alert fired. Open Zenvaro for the details.";

// "Price alert: " with the card name and, when there is one, the set name in
// parentheses; without a card name the untitled form.
[[nodiscard]] std::string alert_title(const Alert& alert);

// A notification shows a few lines: a message longer than this many
// characters is cut there and ends in an ellipsis.
inline constexpr std::size_t alert_body_characters = 500;

// The event's message as it came (an empty one included) up to
// alert_body_characters, or the fallback.
[[nodiscard]] std::string alert_body(const std::optional<std::string>& message);

// Shows the alert's notification through the main thread and returns once
// the notification server has taken or refused it; a refusal is dropped.
[[nodiscard]] boost::asio::awaitable<void> show_alert_notification(shell::Shell& shell, Alert alert,
                                                                   std::optional<std::string> message);

}  // namespace zenvaro::alerts
