/*
 * Plays the window for tests without a display: what the code under test asks for is appended to a
 * list, counted or stored in a plain field, and queries are answered from fields the test can set
 * beforehand. Work given to dispatch is the exception: it waits in a queue behind a mutex until
 * the test calls run_dispatched, so the calling thread acts as the main thread. The recorded
 * fields have no lock of their own, so the test must not read them while another thread may change
 * them.
 */
#include "shell/testing/recording_shell.hpp"

namespace zenvaro::shell::testing {

RunResult RecordingShell::run_impl(const ApplicationOptions&, ApplicationCallbacks callbacks) {
  if (auto failure = callbacks.setup()) return RunResult{1, std::move(failure)};
  // There is no event loop: a successful setup ends the run at once, with the status an exit
  // during setup recorded, or 0 if there was none.
  return RunResult{exit_status.value_or(0), std::nullopt};
}

void RecordingShell::dispatch_impl(std::function<void()> work) {
  const std::lock_guard lock(dispatch_mutex_);
  dispatched_.push_back(std::move(work));
}

std::size_t RecordingShell::run_dispatched() {
  std::size_t ran = 0;
  for (;;) {
    std::function<void()> work;
    {
      // The lock covers only the check and the pop. The work runs after it is released, so a job
      // may dispatch another without deadlocking, and that new job still runs and counts in this
      // same call.
      const std::lock_guard lock(dispatch_mutex_);
      if (dispatched_.empty()) return ran;
      work = std::move(dispatched_.front());
      dispatched_.pop_front();
    }
    work();
    ++ran;
  }
}

std::optional<std::string> RecordingShell::create_window_impl(const WindowOptions& options, WindowHooks window_hooks) {
  window_exists = true;
  window_options = options;
  hooks = std::move(window_hooks);
  address = options.first_page;
  title = options.title;
  return std::nullopt;
}

bool RecordingShell::has_window_impl() const { return window_exists; }

std::string RecordingShell::user_agent_impl() const { return agent; }

void RecordingShell::set_user_agent_impl(const std::string& user_agent) { agent = user_agent; }

std::optional<std::string> RecordingShell::current_address_impl() const { return address; }

// Only the request is recorded; address stays as it was, so a test that wants the page to arrive
// must set it or report the load itself.
void RecordingShell::navigate_impl(const std::string& target) { navigations.push_back(target); }

void RecordingShell::reload_impl() { ++reloads; }

void RecordingShell::run_script_impl(const std::string& script) { scripts.push_back(script); }

void RecordingShell::evaluate_script_impl(const std::string& script, ScriptDone done) {
  scripts.push_back(script);
  done(std::nullopt);
}

void RecordingShell::cookie_names_impl(const std::string& target, CookieNamesDone done) {
  cookie_reads.push_back(target);
  done(cookies);
}

void RecordingShell::set_title_impl(const std::string& text) { title = text; }

void RecordingShell::focus_impl() { ++focus_calls; }

bool RecordingShell::is_fullscreen_impl() const { return fullscreen; }

void RecordingShell::set_fullscreen_impl(bool on) { fullscreen = on; }

bool RecordingShell::set_menu_checked_impl(const std::string& id, bool checked) {
  for (Menu& menu : window_options.menu) {
    for (MenuItem& item : menu.items) {
      // The first item with this id decides: if it is not a check item the answer is false, and no
      // later menu is searched.
      if (item.id != id) continue;
      if (item.kind != MenuItem::Kind::check) return false;
      item.checked = checked;
      return true;
    }
  }
  return false;
}

void RecordingShell::show_message_impl(const MessageBox& box, MessageAnswer answer) {
  // The answer is kept with the box and not called, so the test chooses when and how the user
  // replies.
  messages.push_back(Message{box, std::move(answer)});
}

bool RecordingShell::open_external_impl(const std::string& target) {
  opened_externally.push_back(target);
  return can_open_externally;
}

void RecordingShell::show_notification_impl(const std::string& summary, const std::string& body,
                                            std::function<void(bool shown)> done) {
  if (notifications_accepted) notifications.emplace_back(summary, body);
  if (done) done(notifications_accepted);
}

std::filesystem::path RecordingShell::data_dir_impl() const { return config_dir; }

void RecordingShell::exit_impl(int status) { exit_status = status; }

void RecordingShell::prepare_exit_impl() { ++exit_preparations; }

}  // namespace zenvaro::shell::testing
