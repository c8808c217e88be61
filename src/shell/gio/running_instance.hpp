#pragma once

// A later launch's way into the instance that already runs: its command line
// goes over the session bus to the application that owns the bus name, the
// way GApplication forwards a command line, before any GTK or WebKit code
// is loaded into this process.

#include <gio/gio.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zenvaro::shell::gio {

// Hands `arguments` (program name first) and the working directory over the
// session bus `bus` to the running instance registered as `app_id`, waits
// for it to take them and answers its exit status. Nothing when no instance
// answers: nobody owns the name, or the call failed; the caller then starts
// in full, where the application's own registration decides.
[[nodiscard]] std::optional<int> hand_to_running_instance(GDBusConnection* bus, std::string_view app_id,
                                                          const std::vector<std::string>& arguments);

}  // namespace zenvaro::shell::gio
