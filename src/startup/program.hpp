#pragma once

// The running program's parts, built in the order they need each other:
// the desktop session, the page scripts, the alert poller, the browser
// sign-in, and either the update checker (normal mode) or the self-check's
// recorder. The program answers the menu's and the navigation's calls with
// these parts, and stops them in the reverse order.
//
// The session's signed-in signal has one subscriber, installed here before
// the session loads: it shows the state as the menu's price-alert mark (the
// mark's one writer) and starts or ends the alert poller.

#include <memory>
#include <optional>
#include <string>

#include "alerts/alert_poller.hpp"
#include "app/app_context.hpp"
#include "app/feature_calls.hpp"
#include "app/navigation_actions.hpp"
#include "self_check/self_check_state.hpp"
#include "session/curl_engine.hpp"
#include "session/refresh_token_store.hpp"
#include "session/service_client.hpp"
#include "session/session.hpp"
#include "shell/credential_store.hpp"
#include "sign_in/browser_sign_in.hpp"
#include "state/app_state.hpp"
#include "support/async/task_group.hpp"
#include "updates/update_checker.hpp"
#include "window/site_scripts.hpp"

namespace zenvaro::startup {

class Program final : public app::FeatureCalls {
 public:
  // `report_path` is the self-check report's, in self-check mode;
  // `credentials` and `update_services` are used in normal mode.
  Program(AppState& state, session::ServiceClient& client, std::unique_ptr<shell::CredentialStore> credentials,
          std::shared_ptr<const updates::UpdateServices> update_services, const std::string& report_path);

  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  // stop().
  ~Program() override;

  // Starts reading the stored sign-in; call it as early as possible.
  void load_session() { session_.load(); }

  // Ends every feature's tasks, the last started first, and waits for them,
  // then the session's keyring thread. Call it on the main thread once the
  // event loop has returned, while the runtime runs. Calling it again
  // changes nothing.
  void stop();

  // The setup step: the menu, the main window on `first_page` and the
  // background work. An error text when the window cannot be created.
  [[nodiscard]] std::optional<std::string> setup(const std::string& first_page);

  void handle_menu_event(const std::string& id);
  void handle_second_instance(const std::vector<std::string>& arguments);

  void start_browser_sign_in(std::optional<std::string> provider, std::string return_to) override;
  void start_sign_out() override;
  void start_sign_out_window() override;
  [[nodiscard]] bool signed_in() const override;
  void show_signed_in_state() override;
  void start_update_check() override;

  [[nodiscard]] session::Session& session() { return session_; }
  [[nodiscard]] alerts::AlertPoller& poller() { return poller_; }

 private:
  void start_self_check();
  // The session's subscriber; on the thread that changed the state.
  void signed_in_changed(bool signed_in);
  // The one writer of the price-alert mark.
  void show_signed_in(bool signed_in);

  AppState& state_;
  session::ServiceClient& client_;
  session::RefreshTokenStore store_;
  session::Session session_;
  window::SiteScripts site_;
  alerts::AlertPoller poller_;
  sign_in::BrowserSignIn sign_in_;
  std::optional<updates::UpdateChecker> updates_;
  // The self-check's recorder, in self-check mode.
  std::unique_ptr<self_check::SelfCheckState> self_check_;
  // The self-check's own plain GET of the service.
  std::shared_ptr<session::CurlEngine> self_check_http_;
  // The self-check's run, after what it uses.
  async::TaskGroup self_check_tasks_;
  app::AppContext app_;
  // Chosen by the run mode: carried out, or recorded for the self-check.
  std::unique_ptr<app::NavigationActions> navigation_;
};

}  // namespace zenvaro::startup
