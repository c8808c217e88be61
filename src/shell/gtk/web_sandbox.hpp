#pragma once

// Whether WebKit's web-process sandbox can start here. WebKit runs every web
// process under bubblewrap and ends the whole program when bubblewrap
// fails, so the program asks bubblewrap first, with the namespaces and the
// folder layout WebKit asks for, and refuses to start rather than crash.

#include <optional>
#include <string>

#include <gio/gio.h>

#include "shell/gio/glib_helpers.hpp"

namespace zenvaro::shell::gtk {

// One trial run of bubblewrap, started at once and read back later, so that
// it runs while the display and the application come up.
class WebSandboxProbe {
 public:
  // `app_id` names the site-data folders that WebKit binds into the sandbox.
  explicit WebSandboxProbe(const std::string& app_id);

  // Waits for the trial; nothing when the sandbox can start, else why not.
  [[nodiscard]] std::optional<std::string> failure();

 private:
  glib::GObjectPtr<GSubprocess> trial_;
  std::optional<std::string> spawn_failure_;
};

}  // namespace zenvaro::shell::gtk
