/*
 * Runs the program from choosing the mode to ending the process. run builds the runtime and the
 * shared state, installs the update and self-check actions, then gives the shell its callbacks.
 * The setup callback opens the session first and the window second, because the menu depends on
 * whether someone is signed in. Background work starts last, from the actions installed by then.
 */
#include "lib/startup.hpp"

#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include <curl/curl.h>

#include "app/deep_link.hpp"
#include "app/deep_link_events.hpp"
#include "app/launcher_assets.hpp"
#include "app/main_window.hpp"
#include "app/menu.hpp"
#include "config/config.hpp"
#include "lib/background_work.hpp"
#include "lib/run_mode.hpp"
#include "lib/session_setup.hpp"
#include "session/curl_engine.hpp"
#include "smoke/self_check_runner.hpp"
#include "support/async/runtime.hpp"
#include "support/trace/phase_trace.hpp"
#include "updates/update_flow.hpp"

namespace zenvaro::lib {

namespace {

// The reason given both when curl cannot be initialised and when open_session returns false.
constexpr const char* http_client_failure = "HTTP client";

}  // namespace

std::string first_page_address(app::AppState& state) {
  const auto links = state.current_deep_links.with([](const std::vector<std::string>& l) { return l; });
  const auto target = app::first_deep_link_target(links);
  // The fallback can be dereferenced unchecked: site_url returns the text of an address that has
  // already been parsed.
  const auto address = target ? *target : *url::parse(config::site_url("/"));
  std::string fragment = address.pathname();
  if (address.query()) fragment += "?" + *address.query();
  return app::launcher_page_address(fragment);
}

std::optional<std::string> setup(app::AppState& state) {
  trace::phase("setup-started");
  const std::string first_page = first_page_address(state);
  // Read once, so that the menu and the background work act on the same answer.
  const bool signed_in = state.signed_in.load();
  // A failure returns before the deep-link listener is set and before any background work starts.
  if (auto failure = app::create_main_window(state, first_page, app::build_menu(signed_in),
                                             state.self_check != nullptr)) {
    return failure;
  }
  app::apply_web_view_settings(state);
  state.deep_link_listener = [&state](const std::string& payload) { app::handle_deep_link_event(state, payload); };
  start_background_work(state, signed_in);
  return std::nullopt;
}

void run(shell::Shell& shell, std::vector<std::string> arguments) {
  // Stays null in normal mode; the code below tests this pointer to tell the modes apart.
  std::shared_ptr<smoke::SelfCheckState> self_check;
  if (const char* report_path = self_check_request()) {
    self_check = std::make_shared<smoke::SelfCheckState>(report_path);
  }
  // Done before the runtime exists, so that no task can use curl ahead of its global set-up. The
  // result is acted on once the state is built.
  const bool curl_ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  async::Runtime runtime;
  app::AppState state(shell, runtime.executor(), self_check);
  if (!curl_ready) {
    std::fprintf(stderr, "Zenvaro failed to start: %s\n", http_client_failure);
    // _Exit does not flush the C streams, so it is done by hand.
    std::fflush(nullptr);
    std::_Exit(1);
  }
  updates::install_update_actions(state, std::make_shared<const updates::UpdateServices>(updates::program_services(
                                             runtime.executor(), runtime.blocking_executor())));
  if (self_check) {
    // The action's copy of this pointer keeps the engine alive after this block ends.
    std::shared_ptr<session::CurlEngine> http = session::CurlEngine::create(runtime.executor());
    state.actions.run_self_check = [&state, &runtime, http] {
      // A runner that fails outright still ends the run with a failing status.
      runtime.spawn(smoke::run_self_check(state, http),
                    [&state](std::exception_ptr) { state.shell.dispatch([&state] { state.shell.exit(1); }); });
    };
  }

  // A fresh start's deep link is read by the setup step; the event announced
  // now reaches no listener, so the address opens once, through the launcher.
  if (const auto link = app::command_line_deep_link(arguments)) app::announce_deep_link(state, *link);

  shell::ApplicationOptions options;
  options.app_id = std::string(config::app_id);
  // A self-check run does not take part in single-instance handling, so it can run beside an open
  // window.
  options.single_instance = self_check == nullptr;
  options.arguments = arguments;
  // Must follow the announcement above, which records the link that this address is made from.
  // setup works the address out again for the window itself.
  options.main_window_page = first_page_address(state);
  // The keyring answers while GTK and the web view start on this thread;
  // the setup step takes the answer for the window's menu.
  std::future<std::optional<std::string>> refresh_token = load_refresh_token(state, runtime);
  shell::ApplicationCallbacks callbacks;
  // Can run once only, since it moves the token future out. The captured references stay valid
  // because shell.run is called from this same frame, which is never left by returning.
  callbacks.setup = [&state, &runtime, &refresh_token]() -> std::optional<std::string> {
    if (!open_session(state, runtime, std::move(refresh_token))) return http_client_failure;
    trace::phase("session-opened");
    return setup(state);
  };
  callbacks.second_instance = [&state](const std::vector<std::string>& args, const std::string&) {
    app::handle_second_instance(state, args);
  };
  callbacks.menu_event = [&state](const std::string& id) { app::handle_menu_event(state, id); };

  const shell::RunResult result = shell.run(options, std::move(callbacks));
  if (result.failure) std::fprintf(stderr, "Zenvaro failed to start: %s\n", result.failure->c_str());
  // The exit status never hides a failure: a failure with status 0 ends as 1, a failure with
  // status 3 stays 3, and without a failure the shell's status stands.
  std::fflush(nullptr);
  // Background tasks are not waited for: they end with the process.
  std::_Exit(result.failure && result.status == 0 ? 1 : result.status);
}

}  // namespace zenvaro::lib
