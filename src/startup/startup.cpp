#include "startup/startup.hpp"

#include <memory>
#include <string>

#include <curl/curl.h>

#include "config/config.hpp"
#include "config/run_mode.hpp"
#include "config/start_failure.hpp"
#include "policy/deep_link.hpp"
#include "policy/launcher_assets.hpp"
#include "startup/launcher_asset_source.hpp"
#include "startup/program.hpp"
#include "support/async/runtime.hpp"
#include "support/trace/phase_trace.hpp"

namespace zenvaro::startup {

namespace {

constexpr const char* http_client_failure = "HTTP client";

}  // namespace

std::string first_page_address(const std::optional<url::Url>& deep_link) {
  const std::optional<url::Url> target = deep_link ? policy::deep_link_target(*deep_link) : std::nullopt;
  const url::Url address = target ? *target : *url::parse(config::site_url("/"));
  return policy::launcher_page_address(policy::launcher_fragment(address));
}

int run(shell::Shell& shell, std::unique_ptr<shell::CredentialStore> credentials,
        std::vector<std::string> arguments) {
  const char* report_path = config::self_check_request();
  const bool curl_ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  async::Runtime runtime;
  AppState state(shell, runtime.executor(), report_path != nullptr ? RunMode::self_check : RunMode::normal);
  std::unique_ptr<session::ServiceClient> client =
      curl_ready ? session::ServiceClient::create(runtime.executor()) : nullptr;
  if (!client) {
    config::report_start_failure(http_client_failure);
    return 1;
  }
  auto update_services =
      std::make_shared<const updates::UpdateServices>(updates::program_services(runtime.executor(), runtime.blocking_executor()));
  Program program(state, *client, std::move(credentials), std::move(update_services),
                  report_path != nullptr ? report_path : "");
  // The keyring answers while GTK and the web view start on this thread.
  program.load_session();

  // A start-up deep link opens once, through the launcher's first page.
  const std::optional<url::Url> deep_link = policy::command_line_deep_link(arguments);
  const std::string first_page = first_page_address(deep_link);
  const LauncherAssetSource assets;

  shell::ApplicationOptions options;
  options.app_id = std::string(config::app_id);
  options.single_instance = !state.self_check();
  options.arguments = arguments;
  options.main_window_page = first_page;
  options.local_assets = &assets;
  shell::ApplicationCallbacks callbacks;
  callbacks.setup = [&program, &first_page]() -> std::optional<std::string> {
    trace::phase("session-opened");
    return program.setup(first_page);
  };
  callbacks.second_instance = [&program](const std::vector<std::string>& args, const std::string&) {
    program.handle_second_instance(args);
  };
  callbacks.menu_event = [&program](const std::string& id) { program.handle_menu_event(id); };

  const shell::RunResult result = shell.run(options, std::move(callbacks));
  if (result.failure) config::report_start_failure(*result.failure);
  // The features end before what they use. Then the runtime's threads
  // join, before the parts are destroyed: a curl engine's socket and timer
  // handlers outlive the transfers a stop cancelled, and must not run beside
  // the engine's destructor.
  program.stop();
  runtime.join();
  return result.failure && result.status == 0 ? 1 : result.status;
}

}  // namespace zenvaro::startup
