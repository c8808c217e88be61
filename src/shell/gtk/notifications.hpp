#pragma once

// Desktop notifications through org.freedesktop.Notifications on the
// session bus.

#include <functional>
#include <string>

namespace zenvaro::shell::gtk {

// Sends a notification with `title` as its summary and `body` as its text
// and returns at once. `done`, when given, later learns on the main thread
// whether the notification server took it.
void send_notification(const std::string& desktop_entry, const std::string& title, const std::string& body,
                       std::function<void(bool shown)> done = {});

}  // namespace zenvaro::shell::gtk
