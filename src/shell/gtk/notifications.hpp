#pragma once

// Desktop notifications through org.freedesktop.Notifications on the
// session bus.

#include <string>

namespace zenvaro::shell::gtk {

// Sends a notification with `title` as its summary and `body` as its text,
// without waiting for the notification server; a late failure is dropped.
void send_notification(const std::string& desktop_entry, const std::string& title, const std::string& body);

}  // namespace zenvaro::shell::gtk
