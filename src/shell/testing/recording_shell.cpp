#include "shell/testing/recording_shell.hpp"

namespace zenvaro::shell::testing {

RunResult RecordingShell::run(const ApplicationOptions&, ApplicationCallbacks callbacks) {
  if (auto failure = callbacks.setup()) return RunResult{1, std::move(failure)};
  return RunResult{exit_status.value_or(0), std::nullopt};
}

void RecordingShell::dispatch(std::function<void()> work) {
  const std::lock_guard lock(dispatch_mutex_);
  dispatched_.push_back(std::move(work));
}

std::size_t RecordingShell::run_dispatched() {
  std::size_t ran = 0;
  for (;;) {
    std::function<void()> work;
    {
      const std::lock_guard lock(dispatch_mutex_);
      if (dispatched_.empty()) return ran;
      work = std::move(dispatched_.front());
      dispatched_.pop_front();
    }
    work();
    ++ran;
  }
}

std::optional<std::string> RecordingShell::create_window(const WindowOptions& options, WindowHooks window_hooks) {
  window_exists = true;
  window_options = options;
  hooks = std::move(window_hooks);
  address = options.first_page;
  title = options.title;
  return std::nullopt;
}

bool RecordingShell::has_window(const std::string& label) const { return window_exists && label == main_window_label; }

std::optional<std::string> RecordingShell::user_agent(const std::string& label) const {
  if (!has_window(label)) return std::nullopt;
  return agent;
}

bool RecordingShell::set_user_agent(const std::string& label, const std::string& user_agent) {
  if (!has_window(label)) return false;
  agent = user_agent;
  return true;
}

std::optional<std::string> RecordingShell::current_address(const std::string& label) const {
  if (!has_window(label)) return std::nullopt;
  return address;
}

bool RecordingShell::navigate(const std::string& label, const std::string& target) {
  if (!has_window(label)) return false;
  navigations.push_back(target);
  return true;
}

bool RecordingShell::reload(const std::string& label) {
  if (!has_window(label)) return false;
  ++reloads;
  return true;
}

bool RecordingShell::run_script(const std::string& label, const std::string& script) {
  if (!has_window(label)) return false;
  scripts.push_back(script);
  return true;
}

void RecordingShell::evaluate_script(const std::string& label, const std::string& script,
                                     std::function<void(std::optional<std::string>)> done) {
  if (has_window(label)) scripts.push_back(script);
  done(std::nullopt);
}

void RecordingShell::cookie_names(const std::string& label, const std::string& address,
                                  std::function<void(std::optional<std::vector<std::string>>)> done) {
  cookie_reads.push_back(address);
  done(has_window(label) ? cookies : std::nullopt);
}

bool RecordingShell::set_title(const std::string& label, const std::string& text) {
  if (!has_window(label)) return false;
  title = text;
  return true;
}

void RecordingShell::focus(const std::string& label) {
  if (has_window(label)) ++focus_calls;
}

std::optional<bool> RecordingShell::is_fullscreen(const std::string& label) const {
  if (!has_window(label)) return std::nullopt;
  return fullscreen;
}

bool RecordingShell::set_fullscreen(const std::string& label, bool on) {
  if (!has_window(label)) return false;
  fullscreen = on;
  return true;
}

bool RecordingShell::set_menu_checked(const std::string& label, MenuPosition position, bool checked) {
  if (!has_window(label)) return false;
  window_options.menu.at(position.menu).items.at(position.item).checked = checked;
  return true;
}

std::optional<MenuBar> RecordingShell::menu(const std::string& label) const {
  if (!has_window(label)) return std::nullopt;
  return window_options.menu;
}

void RecordingShell::show_message(const MessageBox& box, MessageAnswer answer) {
  messages.push_back(Message{box, std::move(answer)});
}

bool RecordingShell::open_external(const std::string& target) {
  opened_externally.push_back(target);
  return can_open_externally;
}

void RecordingShell::show_notification(const std::string& summary, const std::string& body,
                                       std::function<void(bool shown)> done) {
  if (notifications_accepted) notifications.emplace_back(summary, body);
  if (done) done(notifications_accepted);
}

std::filesystem::path RecordingShell::data_dir() const { return config_dir; }

std::optional<std::string> RecordingShell::read_credential(const std::string& target, const std::string& user) {
  std::unique_lock lock(keyring_mutex_);
  // Nothing to unlock for an entry that is not there.
  if (!credentials.contains({target, user}) || !pass_keyring_prompt(lock)) return std::nullopt;
  return credentials.at({target, user});
}

bool RecordingShell::write_credential(const std::string& target, const std::string& user, const std::string& secret) {
  std::unique_lock lock(keyring_mutex_);
  if (!pass_keyring_prompt(lock)) return false;
  credentials[{target, user}] = secret;
  keyring_changed_.notify_all();
  return true;
}

bool RecordingShell::delete_credential(const std::string& target, const std::string& user) {
  const std::lock_guard lock(keyring_mutex_);
  if (keyring_locked_) return false;
  credentials.erase({target, user});
  keyring_changed_.notify_all();
  return true;
}

bool RecordingShell::pass_keyring_prompt(std::unique_lock<std::mutex>& lock) {
  if (!keyring_locked_) return true;
  prompt_up_ = true;
  prompt_answer_.reset();
  keyring_changed_.notify_all();
  keyring_changed_.wait(lock, [this] { return prompt_answer_.has_value() || !keyring_locked_; });
  prompt_up_ = false;
  if (prompt_answer_ == true) keyring_locked_ = false;
  prompt_answer_.reset();
  keyring_changed_.notify_all();
  return !keyring_locked_;
}

void RecordingShell::lock_keyring() {
  const std::lock_guard lock(keyring_mutex_);
  keyring_locked_ = true;
}

void RecordingShell::unlock_keyring() {
  const std::lock_guard lock(keyring_mutex_);
  keyring_locked_ = false;
  keyring_changed_.notify_all();
}

bool RecordingShell::await_keyring_prompt(std::chrono::milliseconds limit) {
  std::unique_lock lock(keyring_mutex_);
  return keyring_changed_.wait_for(lock, limit, [this] { return prompt_up_; });
}

void RecordingShell::answer_keyring_prompt(bool unlock) {
  const std::lock_guard lock(keyring_mutex_);
  prompt_answer_ = unlock;
  keyring_changed_.notify_all();
}

bool RecordingShell::await_credentials(const std::function<bool(const Credentials&)>& holds,
                                       std::chrono::milliseconds limit) {
  std::unique_lock lock(keyring_mutex_);
  return keyring_changed_.wait_for(lock, limit, [&] { return holds(credentials); });
}

void RecordingShell::exit(int status) { exit_status = status; }

void RecordingShell::prepare_exit() { ++exit_preparations; }

}  // namespace zenvaro::shell::testing
