/*
 * Runs update checks and installs as coroutines in one task group, and talks to the user through
 * dialogs opened on the main thread. A check fetches the manifest and lets Updater judge it; an
 * accepted offer comes back through accept(), which spawns the install: download, verify, write,
 * start the installer, end the process. Callbacks on the main thread may run after stop(), so they
 * hold the shared entry_ and use the checker only if entry_->feature is still set, under its
 * mutex. Two atomic flags keep checks and installs from overlapping.
 */
#include "updates/update_checker.hpp"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/cancellation_state.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "state/main_thread.hpp"
#include "support/async/run_blocking.hpp"
#include "support/exception_text.hpp"
#include "updates/installer.hpp"
#include "updates/update_dialogs.hpp"

namespace zenvaro::updates {
namespace {

namespace net = boost::asio;

// Whether stop() has cancelled the running task: the exception of a
// cancelled wait then ends the task instead of becoming a failure dialog.
net::awaitable<bool> stopping() {
  const net::cancellation_state state = co_await net::this_coro::cancellation_state;
  co_return state.cancelled() != net::cancellation_type::none;
}

}  // namespace

UpdateChecker::UpdateChecker(AppState& state, UpdaterSettings settings, const UpdateServices& services)
    : state_(state),
      settings_(std::move(settings)),
      transport_(services.transport),
      installer_(services.installer),
      blocking_(services.blocking),
      entry_(std::make_shared<MainThreadEntry>()),
      tasks_(state.tasks, async::report_to_stderr("an update task")) {
  entry_->feature = this;
}

UpdateChecker::~UpdateChecker() { stop(); }

void UpdateChecker::stop() {
  {
    // Taking the mutex waits for a callback that is using the checker right now; later ones find a
    // null pointer. The lock ends with this block, so callbacks can still get the mutex while the
    // tasks are being stopped.
    const std::lock_guard lock(entry_->mutex);
    entry_->feature = nullptr;
  }
  tasks_.stop();
}

void UpdateChecker::start_check(bool interactive) { static_cast<void>(tasks_.spawn(check(interactive))); }

void UpdateChecker::start_schedule() { static_cast<void>(tasks_.spawn(schedule())); }

// Each check is awaited before the next interval starts: a check ends once
// its dialog, if any, is open, so an unanswered offer does not hold up the
// schedule.
net::awaitable<void> UpdateChecker::schedule() {
  net::steady_timer timer(co_await net::this_coro::executor);
  // The first wait has its own delay. Later intervals count from the end of a check, not from its
  // start, and the loop is left only by an exception, such as that of a cancelled wait.
  timer.expires_after(first_update_check_delay);
  co_await timer.async_wait(net::use_awaitable);
  for (;;) {
    co_await check(false);
    timer.expires_after(update_check_interval);
    co_await timer.async_wait(net::use_awaitable);
  }
}

net::awaitable<CheckResult> UpdateChecker::run_check() {
  // The updater is built anew for each check, so unusable settings come out as an ordinary failed
  // check.
  auto updater = Updater::build(settings_);
  if (!updater) co_return CheckResult(updater.error());
  auto fetching = transport_->fetch(updater->manifest_request());
  const Outcome<HttpsAnswer> answer = co_await std::move(fetching);
  // A failed fetch is passed on too: evaluate() receives the whole outcome, not just an answer.
  co_return updater->evaluate(answer);
}

net::awaitable<void> UpdateChecker::check(bool interactive) {
  // exchange() returns the previous value, so of two overlapping checks the later one ends at once
  // and without a dialog, even an interactive one.
  if (checking_.exchange(true)) co_return;
  std::optional<CheckResult> result;
  // co_await is not allowed inside a catch handler, so the exception is kept and dealt with after
  // the block. This also lets the flag be cleared on both paths.
  std::exception_ptr error;
  try {
    result = co_await run_check();
  } catch (...) {
    error = std::current_exception();
  }
  checking_.store(false);
  if (error) {
    const bool stopped = co_await stopping();
    if (stopped) std::rethrow_exception(error);
    result = CheckResult(Failure{exception_text(error)});
  }

  shell::MessageBox box;
  shell::MessageAnswer answer;
  // The result has three states: a failure, a success without an offer, and an offer. A scheduled
  // check stays silent in the first two, and only an offer opens a dialog unasked.
  if (!*result) {
    if (!interactive) co_return;
    box = check_failed_box(result->error().description);
  } else if (!result->value()) {
    if (!interactive) co_return;
    box = up_to_date_box(settings_.current_version);
  } else {
    // The box must be made before the next statement, which moves the offer out of the result.
    box = offer_box(*result->value(), settings_.current_version);
    answer = [entry = entry_, offer = std::move(*result->value())](bool install) {
      if (!install) return;
      const std::lock_guard lock(entry->mutex);
      if (entry->feature != nullptr) entry->feature->accept(offer);
    };
  }
  co_await show_dialog(std::move(box), std::move(answer));
}

void UpdateChecker::accept(OfferedUpdate update) {
  if (installing_.exchange(true)) return;
  // If the group refuses the task, install() never runs to clear the flag, so it is cleared here.
  if (!tasks_.spawn(install(std::move(update)))) installing_.store(false);
}

net::awaitable<void> UpdateChecker::install(OfferedUpdate update) {
  std::optional<Failure> failure;
  std::exception_ptr error;
  try {
    failure = co_await try_install(std::move(update));
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    const bool stopped = co_await stopping();
    if (stopped) std::rethrow_exception(error);
    failure = Failure{exception_text(error)};
  }
  // On success `installing_` stays true, so no second install can begin while the process is
  // ending.
  if (!failure) co_return;
  // Only a failed install may be tried again; a started one ends the process.
  installing_.store(false);
  shell::MessageBox box = install_failed_box(failure->description);
  shell::MessageAnswer acknowledged;
  co_await show_dialog(std::move(box), std::move(acknowledged));
}

net::awaitable<std::optional<Failure>> UpdateChecker::try_install(OfferedUpdate update) {
  auto updater = Updater::build(settings_);
  if (!updater) co_return updater.error();
  auto fetching = transport_->fetch(Updater::download_request(update, updater->settings()));
  Outcome<HttpsAnswer> answer = co_await std::move(fetching);
  // This must come before the first use of answer->body: a failed download has no body, and
  // nothing is written or started until the verification has passed.
  if (auto failure = updater->verify_download(update, answer)) co_return failure;

  const auto kind = installer_kind(answer->body, updater->settings().packaging_kind);
  if (!kind) co_return kind.error();
  // The blocking calls own what they use: the task may be stopped while
  // one runs.
  const std::shared_ptr<UpdateInstaller> installer = installer_;
  // The body is moved only after verification and installer_kind() have read it. Copies of the
  // closure share this one buffer instead of duplicating the download.
  auto bytes = std::make_shared<const std::string>(std::move(answer->body));
  auto write = [installer, bytes, kind = kind.value()] { return installer->write(*bytes, kind); };
  auto writing = async::run_blocking(blocking_, std::move(write));
  const Outcome<std::filesystem::path> file = co_await std::move(writing);
  if (!file) co_return file.error();

  // prepare_exit() is awaited on the main thread before the installer is started, and is skipped
  // if the checker has been stopped meanwhile.
  shell::Shell* shell = &state_.shell;
  auto clean_up = [shell, entry = entry_] {
    const std::lock_guard lock(entry->mutex);
    if (entry->feature != nullptr) shell->prepare_exit();
  };
  auto cleaning = on_main_thread(state_.shell, std::move(clean_up));
  co_await std::move(cleaning);
  std::optional<Failure> failure;
  if (kind.value() == InstallerKind::debian_package) {
    auto open = [installer, package = file.value()] { return installer->open_package(package); };
    auto opening = async::run_blocking(blocking_, std::move(open));
    failure = co_await std::move(opening);
  } else {
    // getenv() may return null, and a std::string must not be built from that; an unset variable
    // is passed on as nullopt.
    const char* system_root = std::getenv("SYSTEMROOT");
    std::vector<std::string> command =
        installer_command(kind.value(), file.value(), updater->settings().install_mode,
                          system_root != nullptr ? std::optional<std::string>(system_root) : std::nullopt);
    auto launch = [installer, command = std::move(command)] { return installer->launch(command); };
    auto launching = async::run_blocking(blocking_, std::move(launch));
    failure = co_await std::move(launching);
  }
  // The process is ended only once the installer has started; after a failure it goes on and
  // install() shows the reason.
  if (failure) co_return failure;
  installer_->end_process();
  co_return std::nullopt;
}

// Returns once the box has been handed to the shell, without waiting for the answer. The closure
// owns the box and the answer, as it may outlive this coroutine.
net::awaitable<void> UpdateChecker::show_dialog(shell::MessageBox box, shell::MessageAnswer answer) {
  shell::Shell* shell = &state_.shell;
  auto open = [shell, entry = entry_, box = std::move(box), answer = std::move(answer)] {
    const std::lock_guard lock(entry->mutex);
    if (entry->feature != nullptr) shell->show_message(box, answer);
  };
  auto opening = on_main_thread(state_.shell, std::move(open));
  co_await std::move(opening);
}

}  // namespace zenvaro::updates
