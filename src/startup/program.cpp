/*
 * Connects the session, the alert poller, the browser sign-in and either the update checker or the
 * self-check, then forwards menu, second-launch and navigation calls to them. Construction
 * subscribes to the session, so a later load or sign-in change reaches both the price-alert mark
 * and the poller. setup() opens the window first and only then starts the background work of the
 * run mode. stop() ends the parts while the objects they use still exist.
 */
#include "startup/program.hpp"

#include "app/deep_link_events.hpp"
#include "app/main_window.hpp"
#include "app/menu.hpp"
#include "self_check/self_check_runner.hpp"
#include "support/trace/phase_trace.hpp"
#include "window/main_window_ops.hpp"

namespace zenvaro::startup {

namespace {

// A runner that fails outright still ends the run with a failing status.
async::TaskFailureReporter self_check_failed(AppState& state) {
  AppState* shared = &state;
  async::TaskFailureReporter report = async::report_to_stderr("the self-check");
  return [shared, report = std::move(report)](std::exception_ptr failure) {
    report(failure);
    // The exit is posted to the main thread. The job holds the AppState's address and not the
    // Program's, so it depends only on the shared record when it runs late.
    shared->shell.dispatch([shared] { shared->shell.exit(1); });
  };
}

}  // namespace

Program::Program(AppState& state, session::ServiceClient& client, std::unique_ptr<shell::CredentialStore> credentials,
                 std::shared_ptr<const updates::UpdateServices> update_services, const std::string& report_path)
    : state_(state),
      client_(client),
      // The self-check never touches the credential store.
      store_(state.self_check() ? nullptr : std::move(credentials)),
      session_(client, store_, state.now),
      site_(state),
      poller_(state, client, session_),
      sign_in_(state, client, session_, site_),
      self_check_(state.self_check() ? std::make_unique<self_check::SelfCheckState>(report_path) : nullptr),
      self_check_http_(state.self_check() ? session::CurlEngine::create(state.tasks) : nullptr),
      self_check_tasks_(state.tasks, self_check_failed(state)),
      app_(state, *this, site_),
      navigation_(app::navigation_actions(app_, self_check_.get())) {
  // Subscribed before a caller can reach load_session(), so the first signal of a fast keyring
  // read is not missed.
  session_.subscribe([this](bool signed_in) { signed_in_changed(signed_in); });
  // In self-check mode updates_ stays empty, and update_services is not dereferenced.
  if (!state.self_check()) updates_.emplace(state, updates::build_settings(), *update_services);
}

std::optional<std::string> Program::setup(const std::string& first_page) {
  trace::phase("setup-started");
  // Before the load has finished this is just the state known so far; the subscriber corrects the
  // mark later.
  const bool known_signed_in = session_.signed_in();
  if (auto failure = app::create_main_window(app_, *navigation_, first_page, app::build_menu(known_signed_in))) {
    return failure;
  }
  app::apply_web_view_settings(state_);
  // Returning here also keeps self-check mode away from updates_, which is empty then and must not
  // be dereferenced.
  if (self_check_) {
    start_self_check();
    return std::nullopt;
  }
  // The mark and the poller follow the session's signal, which comes when
  // the stored sign-in is known, before or after this.
  updates_->start_schedule();
  return std::nullopt;
}

Program::~Program() { stop(); }

// The poller and the sign-in both use the session, so it stops last.
void Program::stop() {
  self_check_tasks_.stop();
  if (updates_) updates_->stop();
  sign_in_.stop();
  poller_.stop();
  session_.stop();
}

void Program::signed_in_changed(bool signed_in) {
  show_signed_in(signed_in);
  poller_.follow(signed_in);
}

void Program::show_signed_in(bool signed_in) { window::set_alerts_checked_later(state_, signed_in); }

void Program::show_signed_in_state() { show_signed_in(session_.signed_in()); }

void Program::start_self_check() {
  static_cast<void>(self_check_tasks_.spawn(self_check::run_self_check(state_, *self_check_, self_check_http_, {})));
}

void Program::handle_menu_event(const std::string& id) { app::handle_menu_event(app_, id); }

void Program::handle_second_instance(const std::vector<std::string>& arguments) {
  app::handle_second_instance(state_, arguments);
}

void Program::start_browser_sign_in(std::optional<std::string> provider, std::string return_to) {
  sign_in_.start(std::move(provider), std::move(return_to));
}

void Program::start_sign_out() { sign_in_.start_sign_out(); }

void Program::start_sign_out_window() { sign_in_.start_sign_out_window(); }

bool Program::signed_in() const { return session_.signed_in(); }

void Program::start_update_check() {
  // Without an update checker, as in self-check mode, the request does nothing.
  if (updates_) updates_->start_check(true);
}

}  // namespace zenvaro::startup
