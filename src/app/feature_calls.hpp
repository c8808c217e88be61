#pragma once

// What the menu and the navigation policy start in the features. Start-up
// answers with the features themselves; tests record the calls.

#include <optional>
#include <string>

namespace zenvaro::app {

class FeatureCalls {
 public:
  virtual ~FeatureCalls() = default;

  // A browser sign-in as a task; a running one ends quietly.
  virtual void start_browser_sign_in(std::optional<std::string> provider, std::string return_to) = 0;
  // Ends the desktop session as a task; the session's signal clears the
  // price-alert mark.
  virtual void start_sign_out() = 0;
  // The site's logout form in the window, then start_sign_out's work.
  virtual void start_sign_out_window() = 0;
  [[nodiscard]] virtual bool signed_in() const = 0;
  // Shows the session's signed-in state again where it is shown (the
  // price-alert mark), over a mark the shell changed on its own.
  virtual void show_signed_in_state() = 0;
  // The menu's update check with its dialogs; nothing in self-check mode.
  virtual void start_update_check() = 0;
};

}  // namespace zenvaro::app
