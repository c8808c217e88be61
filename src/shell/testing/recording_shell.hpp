#pragma once

// A window shell that records what the behaviour asks of it, for tests
// without a display. Work dispatched to the "main thread" queues until the
// test runs it.

#include <deque>
#include <mutex>

#include "shell/shell.hpp"

namespace zenvaro::shell::testing {

class RecordingShell : public Shell {
 public:
  struct Message {
    MessageBox box;
    MessageAnswer answer;
  };

  // Runs queued main-thread work until none is left; returns how many ran.
  std::size_t run_dispatched();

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
  std::optional<int> exit_status;
  int exit_preparations = 0;
  std::filesystem::path config_dir = "/nonexistent";

 protected:
  RunResult run_impl(const ApplicationOptions& options, ApplicationCallbacks callbacks) override;
  void dispatch_impl(std::function<void()> work) override;
  std::optional<std::string> create_window_impl(const WindowOptions& options, WindowHooks hooks) override;
  void show_message_impl(const MessageBox& box, MessageAnswer answer) override;
  bool open_external_impl(const std::string& address) override;
  void show_notification_impl(const std::string& title, const std::string& body,
                              std::function<void(bool shown)> done) override;
  std::filesystem::path data_dir_impl() const override;
  void exit_impl(int status) override;
  void prepare_exit_impl() override;

  bool has_window_impl() const override;
  std::string user_agent_impl() const override;
  void set_user_agent_impl(const std::string& user_agent) override;
  std::optional<std::string> current_address_impl() const override;
  void navigate_impl(const std::string& address) override;
  void reload_impl() override;
  void run_script_impl(const std::string& script) override;
  void evaluate_script_impl(const std::string& script, ScriptDone done) override;
  void cookie_names_impl(const std::string& address, CookieNamesDone done) override;
  void set_title_impl(const std::string& title) override;
  void focus_impl() override;
  bool is_fullscreen_impl() const override;
  void set_fullscreen_impl(bool fullscreen) override;
  bool set_menu_checked_impl(const std::string& id, bool checked) override;

 private:
  std::mutex dispatch_mutex_;
  std::deque<std::function<void()>> dispatched_;
};

}  // namespace zenvaro::shell::testing
