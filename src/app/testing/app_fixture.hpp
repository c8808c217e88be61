#pragma once

// The main window with the navigation policy's hooks and the real menu,
// over the window fixture, with the features' calls recorded. The hooks act
// as the program's do, or record as the self-check's do when the fixture is
// given a recorder.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_context.hpp"
#include "app/feature_calls.hpp"
#include "app/main_window.hpp"
#include "app/menu.hpp"
#include "app/navigation_actions.hpp"
#include "window/site_scripts.hpp"
#include "window/testing/window_fixture.hpp"

namespace zenvaro::app::testing {

// Records what the menu and the navigation start. It writes no mark: the
// program's session signal does (see the start-up tests).
class RecordingFeatures final : public FeatureCalls {
 public:
  void start_browser_sign_in(std::optional<std::string> provider, std::string return_to) override {
    sign_ins.push_back(provider.value_or("-") + " " + return_to);
  }
  void start_sign_out() override {
    ++sign_outs;
    signed_in_now = false;
  }
  void start_sign_out_window() override { ++window_sign_outs; }
  [[nodiscard]] bool signed_in() const override { return signed_in_now; }
  void show_signed_in_state() override { ++state_shows; }
  void start_update_check() override { ++update_checks; }

  std::vector<std::string> sign_ins;  // "<provider or -> <return path>"
  int sign_outs = 0;
  int window_sign_outs = 0;
  int update_checks = 0;
  int state_shows = 0;
  bool signed_in_now = false;
};

struct AppFixture : zenvaro::testing::WindowFixture {
  explicit AppFixture(self_check::SelfCheckState* self_check = nullptr)
      : WindowFixture(self_check != nullptr ? RunMode::self_check : RunMode::normal),
        features(),
        site(state),
        app(state, features, site),
        actions(navigation_actions(app, self_check)) {}

  // Creates the main window showing `address` with the policy's hooks.
  void open_window(const std::string& address, bool alerts_checked = false) {
    static_cast<void>(create_main_window(app, *actions, address, build_menu(alerts_checked)));
  }

  RecordingFeatures features;
  window::SiteScripts site;
  AppContext app;
  std::unique_ptr<NavigationActions> actions;
};

}  // namespace zenvaro::app::testing
