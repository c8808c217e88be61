#pragma once

// Everything the behaviour needs from the window shell and the desktop, bar
// the credential store (shell/credential_store.hpp). The behaviour is written
// against this interface only; shell/gtk/ implements it with GTK and
// WebKitGTK, and tests drive the behaviour through a recording fake. There is
// one window, the main window.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/application.hpp"
#include "shell/menu_model.hpp"

namespace zenvaro::shell {

enum class LoadEvent { started, finished };

// The document that asked for a navigation or a new window, as far as the
// web engine tells it.
struct Requester {
  std::string document;  // its address or origin (the request's referrer); empty when it sent none
  bool user_gesture = false;  // the user's own click or key asked for it
  // No document asked: the program loaded the address, or the window went
  // back, forward or reloaded.
  bool from_window = false;
};

inline const Requester window_request{"", false, true};

// Callbacks the shell calls on the main thread; they answer at once.
struct WindowHooks {
  // A top-level navigation is about to start: true lets it proceed.
  std::function<bool(const std::string& address, const Requester& requester)> navigation;
  // Whether `navigation` would let the address proceed, without acting on it.
  std::function<bool(const std::string& address, const Requester& requester)> stays_in_window;
  // Whether the address is one the web engine cannot show and `navigation`
  // hands out of the window (mail, telephone, deep links). The engine asks
  // about the page's and its frames' navigations alike; the shell calls
  // `navigation` for such an address only when the page itself goes there,
  // or when the user's own click asked for it.
  std::function<bool(const std::string& address)> hands_out;
  // A page or one of its frames asked for a new window; the shell never opens one.
  std::function<void(const std::string& address, const Requester& requester)> new_window;
  std::function<void(const std::string& address, LoadEvent event)> page_loaded;
  // A load of the page failed (network, TLS, time-out): true when the hook
  // shows something in its place, and the engine's error page stays away.
  std::function<bool(const std::string& address)> page_failed;
  // The page was lost: a process of the web engine (the page's, or the
  // network process its loads go through) ended, other than by the
  // program's own shut-down.
  std::function<void()> web_process_ended;
  std::function<void(const std::string& title)> title_changed;
  std::function<void()> focus_gained;
};

struct WindowOptions {
  std::string first_page;      // absolute address (the launcher on the local asset origin)
  std::string title;
  int width = 1280;            // logical pixels
  int height = 820;
  int min_width = 860;
  int min_height = 560;
  bool visible = true;
  std::uint32_t background_rgb = 0x05070f;
  bool remember_placement = true;  // restore and save size, position, maximized
  MenuBar menu;
};

struct MessageBox {
  enum class Kind { information, warning, error, question };
  Kind kind = Kind::information;
  std::string title;
  std::string text;
  // Empty: the system's single OK button. Otherwise the confirming button
  // label followed by the cancelling button label.
  std::vector<std::string> buttons;
};

// The answer of a message box: true for the confirming (or OK) button.
using MessageAnswer = std::function<void(bool confirmed)>;
// A page script's completion value serialized as JSON; nothing when it failed.
using ScriptDone = std::function<void(std::optional<std::string> json)>;
using CookieNamesDone = std::function<void(std::optional<std::vector<std::string>> names)>;

// The window shell behind a front of non-virtual operations, each of which
// forwards to the backend's `*_impl` hook. The front alone applies the
// missing-window rule: without a main window, a window operation never
// reaches the backend, answers false or nothing, and calls its callback
// with nothing.
class Shell {
 public:
  Shell() = default;
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;
  virtual ~Shell() = default;

  // Application. Main thread, except dispatch(), which is safe from any thread.

  // Builds the application, runs setup, then the event loop until exit().
  // An error text from setup, or a failure to build or run the application,
  // comes back as `failure` and the caller reports it.
  [[nodiscard]] RunResult run(const ApplicationOptions& options, ApplicationCallbacks callbacks) {
    return run_impl(options, std::move(callbacks));
  }
  // Runs `work` on the main thread later.
  void dispatch(std::function<void()> work) { dispatch_impl(std::move(work)); }
  // Creates the main window; an error text when that fails.
  [[nodiscard]] std::optional<std::string> create_window(const WindowOptions& options, WindowHooks hooks) {
    return create_window_impl(options, std::move(hooks));
  }
  // Shows a message box without waiting; the answer arrives later.
  void show_message(const MessageBox& box, MessageAnswer answer) { show_message_impl(box, std::move(answer)); }
  // The system's default handler for the address (browser, mail, telephone).
  bool open_external(const std::string& address) { return open_external_impl(address); }
  // Hands a desktop notification to the notification server; `done`, when
  // given, learns on the main thread whether the server took it.
  void show_notification(const std::string& title, const std::string& body, std::function<void(bool shown)> done) {
    show_notification_impl(title, body, std::move(done));
  }
  // The per-user configuration folder of the application.
  [[nodiscard]] std::filesystem::path data_dir() const { return data_dir_impl(); }
  // Ends the event loop and the process with `status` (after the window
  // placement has been written).
  void exit(int status) { exit_impl(status); }
  // The clean-up exit() does before the event loop ends (the window placement
  // written), for a caller that ends the process itself right afterwards.
  void prepare_exit() { prepare_exit_impl(); }

  // The main window. Main thread.

  [[nodiscard]] bool has_window() const { return has_window_impl(); }
  // The web view's user agent; the shell's default before any change.
  [[nodiscard]] std::optional<std::string> user_agent() const;
  bool set_user_agent(const std::string& user_agent);
  // Current top-level address of the web view.
  [[nodiscard]] std::optional<std::string> current_address() const;
  bool navigate(const std::string& address);
  bool reload();
  // Runs a page script without waiting for it.
  bool run_script(const std::string& script);
  // Runs a page script; `done` receives the completion value serialized as
  // JSON, or nothing when the script failed.
  void evaluate_script(const std::string& script, ScriptDone done);
  // Names of the cookies the web view holds for `address`; nothing on failure.
  void cookie_names(const std::string& address, CookieNamesDone done);
  bool set_title(const std::string& title);
  // Restore when minimized, show, give keyboard focus; each step regardless of the others.
  void focus();
  [[nodiscard]] std::optional<bool> is_fullscreen() const;
  bool set_fullscreen(bool fullscreen);
  // Sets the mark of the first menu item with this id, without reporting it
  // as chosen; false (and the item left alone) when that item is no check item.
  bool set_menu_checked(const std::string& id, bool checked);

 protected:
  [[nodiscard]] virtual RunResult run_impl(const ApplicationOptions& options, ApplicationCallbacks callbacks) = 0;
  virtual void dispatch_impl(std::function<void()> work) = 0;
  [[nodiscard]] virtual std::optional<std::string> create_window_impl(const WindowOptions& options,
                                                                      WindowHooks hooks) = 0;
  virtual void show_message_impl(const MessageBox& box, MessageAnswer answer) = 0;
  virtual bool open_external_impl(const std::string& address) = 0;
  virtual void show_notification_impl(const std::string& title, const std::string& body,
                                      std::function<void(bool shown)> done) = 0;
  [[nodiscard]] virtual std::filesystem::path data_dir_impl() const = 0;
  virtual void exit_impl(int status) = 0;
  virtual void prepare_exit_impl() = 0;

  // The window hooks are called only while has_window_impl() is true.
  [[nodiscard]] virtual bool has_window_impl() const = 0;
  [[nodiscard]] virtual std::string user_agent_impl() const = 0;
  virtual void set_user_agent_impl(const std::string& user_agent) = 0;
  // Nothing before the first load has begun.
  [[nodiscard]] virtual std::optional<std::string> current_address_impl() const = 0;
  virtual void navigate_impl(const std::string& address) = 0;
  virtual void reload_impl() = 0;
  virtual void run_script_impl(const std::string& script) = 0;
  virtual void evaluate_script_impl(const std::string& script, ScriptDone done) = 0;
  virtual void cookie_names_impl(const std::string& address, CookieNamesDone done) = 0;
  virtual void set_title_impl(const std::string& title) = 0;
  virtual void focus_impl() = 0;
  [[nodiscard]] virtual bool is_fullscreen_impl() const = 0;
  virtual void set_fullscreen_impl(bool fullscreen) = 0;
  virtual bool set_menu_checked_impl(const std::string& id, bool checked) = 0;
};

}  // namespace zenvaro::shell
