/*
 * Takes an update from the check to the running installer, as coroutines over the services it is
 * given. A check claims `running`, asks for the manifest and turns the result into at most one
 * dialog. Accepting an offer spawns the install, which fetches, verifies and writes the file,
 * prepares the shell for exit, launches and then ends the process. Errors travel as Failure
 * values, and the two entry points turn exceptions into them. `running` covers just the request,
 * while `installing` stays set from the accepted offer until the install fails.
 */
#include "updates/update_flow.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

#include "config/config.hpp"
#include "config/update_key.hpp"
#include "session/curl_engine.hpp"
#include "state/main_thread.hpp"
#include "support/async/run_blocking.hpp"
#include "support/async/runtime.hpp"
#include "support/exception_text.hpp"
#include "updates/installer.hpp"
#include "updates/package_installer.hpp"
#include "updates/update_dialogs.hpp"

namespace zenvaro::updates {
namespace {

namespace net = boost::asio;

// Releases the single-flight flag however the check ends.
class RunningCheck {
 public:
  // Does not set the flag: the caller must have won the exchange first, or the destructor would
  // release another check's claim.
  explicit RunningCheck(std::atomic<bool>& flag) : flag_(flag) {}
  RunningCheck(const RunningCheck&) = delete;
  RunningCheck& operator=(const RunningCheck&) = delete;
  ~RunningCheck() { flag_.store(false); }

 private:
  std::atomic<bool>& flag_;
};

// Opens the dialog on the main thread and returns once it is open.
net::awaitable<void> show_dialog(AppState& state, shell::MessageBox box, shell::MessageAnswer answer) {
  auto open = [&state, box = std::move(box), answer = std::move(answer)] { state.shell.show_message(box, answer); };
  auto opening = on_main_thread(state.shell, std::move(open));
  co_await std::move(opening);
}

net::awaitable<Outcome<HttpsAnswer>> fetch(std::shared_ptr<const UpdateServices> services, HttpsRequest request) {
  // The coroutine holds its own reference to `services`, so the function object called here
  // outlives the transfer it started.
  auto pending = services->fetch(std::move(request));
  Outcome<HttpsAnswer> answer = co_await std::move(pending);
  co_return answer;
}

net::awaitable<Outcome<HttpsAnswer>> no_client(HttpsRequest) { co_return Failure{"the HTTP client could not be created"}; }

net::awaitable<CheckResult> run_check(std::shared_ptr<const UpdateServices> services) {
  auto updater = Updater::build(services->settings());
  if (!updater) co_return CheckResult(updater.error());
  HttpsRequest request = updater->manifest_request();
  const Outcome<HttpsAnswer> answer = co_await fetch(services, std::move(request));
  co_return updater->evaluate(answer);
}

// Everything up to the installer's start; nothing once it runs and the
// process has been asked to end.
net::awaitable<std::optional<Failure>> try_install(AppState& state, std::shared_ptr<const UpdateServices> services,
                                                   OfferedUpdate update) {
  auto updater = Updater::build(services->settings());
  if (!updater) co_return updater.error();
  HttpsRequest request = Updater::download_request(update, updater->settings());
  const Outcome<HttpsAnswer> answer = co_await fetch(services, std::move(request));
  // This comes before the bytes are looked at or written: a download that fails verification
  // leaves no file behind.
  if (auto failure = updater->verify_download(update, answer)) co_return failure;

  // The bytes and the packaging kind must agree. A "deb" copy that receives a Windows installer
  // ends here, even when its signature is right.
  const auto kind = installer_kind(answer->body, updater->settings().packaging_kind);
  if (!kind) co_return kind.error();
  // The bytes are lent by pointer, not copied, so `answer` has to stay in this frame until the
  // write has finished.
  auto write = [body = &answer->body, kind = kind.value()] { return write_installer(*body, kind); };
  auto writing = async::run_blocking(services->blocking, std::move(write));
  const Outcome<std::filesystem::path> file = co_await std::move(writing);
  if (!file) co_return file.error();

  // Awaited, so that the shell's exit preparation on the main thread is done before the installer
  // starts.
  auto clean_up = [&state] { state.shell.prepare_exit(); };
  auto cleaning = on_main_thread(state.shell, std::move(clean_up));
  co_await std::move(cleaning);
  std::optional<Failure> failure;
  if (kind.value() == InstallerKind::debian_package) {
    auto open = [open = services->open_package, package = file.value()] { return open(package); };
    auto opening = async::run_blocking(services->blocking, std::move(open));
    failure = co_await std::move(opening);
  } else {
    const char* system_root = std::getenv("SYSTEMROOT");
    std::vector<std::string> command =
        installer_command(kind.value(), file.value(), updater->settings().install_mode,
                          system_root != nullptr ? std::optional<std::string>(system_root) : std::nullopt);
    auto launch = [launch = services->launch, command = std::move(command)] { return launch(command); };
    auto launching = async::run_blocking(services->blocking, std::move(launch));
    failure = co_await std::move(launching);
  }
  if (failure) co_return failure;
  // The program's own service does not return from this call. With one that does, the empty result
  // still tells install_update to open no dialog.
  services->exit_process();
  co_return std::nullopt;
}

}  // namespace

UpdaterSettings build_settings() {
  UpdaterSettings settings;
  settings.endpoints = {config::update_endpoint()};
  settings.pubkey = std::string(config::update_pubkey);
  settings.require_signed_version = true;
  settings.install_mode = InstallMode::passive;
  settings.current_version = std::string(config::app_version);
  settings.packaging_kind = std::string(config::packaging_kind);
  settings.user_agent = config::updater_user_agent();
  return settings;
}

UpdateServices program_services(boost::asio::any_io_executor tasks, boost::asio::any_io_executor blocking) {
  UpdateServices services;
  services.blocking = std::move(blocking);
  std::shared_ptr<session::CurlEngine> engine = session::CurlEngine::create(std::move(tasks));
  if (engine) {
    services.fetch = [engine](HttpsRequest request) { return https_get(engine, std::move(request)); };
  } else {
    services.fetch = no_client;
  }
  services.settings = build_settings;
  services.launch = launch_installer;
  services.open_package = open_with_package_installer;
  // _Exit runs no destructors or exit handlers and need not flush C streams, hence the explicit
  // flush before it.
  services.exit_process = [] {
    std::fflush(nullptr);
    std::_Exit(0);
  };
  return services;
}

net::awaitable<void> check_for_updates(AppState& state, std::atomic<bool>& running,
                                       std::shared_ptr<const UpdateServices> services, bool interactive) {
  // Test and claim are one atomic step, so two checks starting together cannot both see false.
  if (running.exchange(true)) co_return;
  std::optional<CheckResult> result;
  {
    // The inner scope gives up the claim before the dialog opens, so waiting for the main thread
    // does not block the next check.
    const RunningCheck held(running);
    std::exception_ptr error;
    try {
      result = co_await run_check(services);
    } catch (...) {
      error = std::current_exception();
    }
    if (error) result = CheckResult(Failure{exception_text(error)});
  }

  const std::string current = services->settings().current_version;
  shell::MessageBox box;
  shell::MessageAnswer answer;
  if (!*result) {
    if (!interactive) co_return;
    box = check_failed_box(result->error().description);
  } else if (!result->value()) {
    if (!interactive) co_return;
    box = up_to_date_box(current);
  } else {
    box = offer_box(*result->value(), current);
    // The callback may be called long after this coroutine has ended, so it owns the offer and a
    // reference to `services`. `install` is tested first: "Later" must not set the flag.
    answer = [&state, services, offer = std::move(*result->value())](bool install) {
      if (install && !services->installing->exchange(true)) {
        async::spawn(state.tasks, install_update(state, services, offer), nullptr);
      }
    };
  }
  co_await show_dialog(state, std::move(box), std::move(answer));
}

net::awaitable<void> install_update(AppState& state, std::shared_ptr<const UpdateServices> services,
                                    OfferedUpdate update) {
  std::optional<Failure> failure;
  std::exception_ptr error;
  try {
    failure = co_await try_install(state, services, std::move(update));
  } catch (...) {
    // A handler may not contain co_await, so the exception is kept and its dialog opened further
    // down.
    error = std::current_exception();
  }
  if (error) failure = Failure{exception_text(error)};
  if (!failure) co_return;
  // Only a failed install may be tried again; a started one ends the process.
  services->installing->store(false);
  shell::MessageBox box = install_failed_box(failure->description);
  shell::MessageAnswer acknowledged;
  co_await show_dialog(state, std::move(box), std::move(acknowledged));
}

}  // namespace zenvaro::updates
