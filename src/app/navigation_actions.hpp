#pragma once

// What the window's hooks do with a navigation decision and a finished load:
// carry them out in the window and on the desktop, or, in the self-check's
// hidden window, record them for the report and never leave the window.
// Start-up chooses one by the run mode; the hooks get it when the window is
// built.

#include <memory>
#include <string>

#include "app/app_context.hpp"
#include "policy/nav_decision.hpp"
#include "self_check/self_check_state.hpp"

namespace zenvaro::app {

class NavigationActions {
 public:
  virtual ~NavigationActions() = default;

  // A top-level navigation the policy allows, or one that acts for the page.
  virtual void navigation(const std::string& address, const policy::NavDecision& decision) = 0;
  // A page asked for a new window, before anything of it is decided.
  virtual void new_window_requested(const std::string& address, const policy::NavDecision& decision) = 0;
  // A page finished loading.
  virtual void page_finished(const std::string& address) = 0;
};

// The program's: each decision is carried out in the window, by the desktop
// or by the features.
class WindowActions final : public NavigationActions {
 public:
  explicit WindowActions(AppContext& app) : app_(app) {}

  void navigation(const std::string& address, const policy::NavDecision& decision) override;
  void new_window_requested(const std::string&, const policy::NavDecision&) override {}
  void page_finished(const std::string&) override {}

 private:
  AppContext& app_;
};

// The self-check's: every event is recorded; only a navigation to another
// page of the window is carried out.
class SelfCheckActions final : public NavigationActions {
 public:
  SelfCheckActions(AppContext& app, self_check::SelfCheckState& recorder) : app_(app), recorder_(recorder) {}

  void navigation(const std::string& address, const policy::NavDecision& decision) override;
  void new_window_requested(const std::string& address, const policy::NavDecision& decision) override;
  void page_finished(const std::string& address) override;

 private:
  AppContext& app_;
  self_check::SelfCheckState& recorder_;
};

// The self-check's actions with a recorder, the program's without.
[[nodiscard]] std::unique_ptr<NavigationActions> navigation_actions(AppContext& app,
                                                                    self_check::SelfCheckState* recorder);

// Loads `address` in the window when it is a page of the service.
void load_in_window(AppState& state, const std::string& address);

}  // namespace zenvaro::app
