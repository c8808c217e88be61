#pragma once

// A window shell that records what the behaviour asks of it, for tests
// without a display. Work dispatched to the "main thread" queues until the
// test runs it.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "shell/shell.hpp"

namespace zenvaro::shell::testing {

class RecordingShell : public Shell {
 public:
  struct Message {
    MessageBox box;
    MessageAnswer answer;
  };

  RunResult run(const ApplicationOptions& options, ApplicationCallbacks callbacks) override;
  void dispatch(std::function<void()> work) override;
  std::optional<std::string> create_window(const WindowOptions& options, WindowHooks hooks) override;
  bool has_window(const std::string& label) const override;
  std::optional<std::string> user_agent(const std::string& label) const override;
  bool set_user_agent(const std::string& label, const std::string& user_agent) override;
  std::optional<std::string> current_address(const std::string& label) const override;
  bool navigate(const std::string& label, const std::string& address) override;
  bool reload(const std::string& label) override;
  bool run_script(const std::string& label, const std::string& script) override;
  void evaluate_script(const std::string& label, const std::string& script,
                       std::function<void(std::optional<std::string>)> done) override;
  void cookie_names(const std::string& label, const std::string& address,
                    std::function<void(std::optional<std::vector<std::string>>)> done) override;
  bool set_title(const std::string& label, const std::string& title) override;
  void focus(const std::string& label) override;
  std::optional<bool> is_fullscreen(const std::string& label) const override;
  bool set_fullscreen(const std::string& label, bool fullscreen) override;
  bool set_menu_checked(const std::string& label, MenuPosition position, bool checked) override;
  std::optional<MenuBar> menu(const std::string& label) const override;
  void show_message(const MessageBox& box, MessageAnswer answer) override;
  bool open_external(const std::string& address) override;
  void show_notification(const std::string& title, const std::string& body,
                         std::function<void(bool shown)> done) override;
  std::filesystem::path data_dir() const override;
  std::optional<std::string> read_credential(const std::string& target, const std::string& user) override;
  bool write_credential(const std::string& target, const std::string& user, const std::string& secret) override;
  bool delete_credential(const std::string& target, const std::string& user) override;
  void exit(int status) override;
  void prepare_exit() override;

  // Runs queued main-thread work until none is left; returns how many ran.
  std::size_t run_dispatched();

  using Credentials = std::map<std::pair<std::string, std::string>, std::string>;
  // The keyring's collection is locked: a read of an entry that exists and
  // every write wait on an unlock prompt until the test answers it, and an
  // erase fails at once, as the Secret Service does.
  void lock_keyring();
  // The collection is unlocked elsewhere, without a prompt.
  void unlock_keyring();
  // True once a call waits on the unlock prompt, within `limit`.
  bool await_keyring_prompt(std::chrono::milliseconds limit = std::chrono::seconds(5));
  void answer_keyring_prompt(bool unlock);
  // True once `holds` is true of the credentials, within `limit`.
  bool await_credentials(const std::function<bool(const Credentials&)>& holds,
                         std::chrono::milliseconds limit = std::chrono::seconds(5));

  // What the behaviour did, in order.
  bool window_exists = false;
  WindowOptions window_options;
  WindowHooks hooks;
  std::string address;  // the web view's current address
  std::string title;
  std::string agent = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)";
  bool fullscreen = false;
  int focus_calls = 0;
  int reloads = 0;
  std::vector<std::string> navigations;
  std::vector<std::string> scripts;
  std::vector<std::string> opened_externally;
  bool can_open_externally = true;
  // The cookie names the web view holds; nothing makes the read fail.
  std::optional<std::vector<std::string>> cookies = std::vector<std::string>{};
  std::vector<std::string> cookie_reads;  // the addresses asked for
  std::vector<Message> messages;
  std::vector<std::pair<std::string, std::string>> notifications;
  // Whether the notification server takes them (refused ones are not recorded).
  bool notifications_accepted = true;
  // Changed by the credential calls (a session's keyring thread): read it
  // directly only while nothing may call them, else through
  // await_credentials().
  Credentials credentials;
  std::optional<int> exit_status;
  int exit_preparations = 0;
  std::filesystem::path config_dir = "/nonexistent";

 private:
  // With keyring_mutex_: whether the call may go on (the prompt, if any,
  // was answered with an unlock).
  bool pass_keyring_prompt(std::unique_lock<std::mutex>& lock);

  std::mutex dispatch_mutex_;
  std::deque<std::function<void()>> dispatched_;
  std::mutex keyring_mutex_;
  std::condition_variable keyring_changed_;
  bool keyring_locked_ = false;               // with keyring_mutex_
  bool prompt_up_ = false;                    // with keyring_mutex_
  std::optional<bool> prompt_answer_;         // with keyring_mutex_
};

}  // namespace zenvaro::shell::testing
