#pragma once

// One desktop notification per newly fired price alert.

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

// The event's message as it came (an empty one included), or the fallback.
[[nodiscard]] std::string alert_body(const std::optional<std::string>& message);

// Shows the alert's notification through the main thread and returns once
// the notification server has taken or refused it; a refusal is dropped.
[[nodiscard]] boost::asio::awaitable<void> show_alert_notification(shell::Shell& shell, Alert alert,
                                                                   std::optional<std::string> message);

}  // namespace zenvaro::alerts
