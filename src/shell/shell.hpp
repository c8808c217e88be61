#pragma once

// Everything the behaviour needs from the window shell and the desktop. The
// behaviour is written against this interface only; shell/gtk/ implements it
// with GTK and WebKitGTK, and tests drive the behaviour through a recording
// fake. Window operations look the window up by its label and do nothing
// (or report failure) when it is missing.
//
// Threads: every member except dispatch() and the credential store must be
// called on the main thread. dispatch() may be called from any thread. The
// credential store blocks, for as long as an unlock prompt stays up, and is
// called from a thread of its own (the session's keyring thread) only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/application.hpp"
#include "shell/menu_model.hpp"

namespace zenvaro::shell {

inline constexpr char main_window_label[] = "main";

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
  std::string label = main_window_label;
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

class Shell {
 public:
  virtual ~Shell() = default;

  // Builds the application, runs setup, then the event loop until exit().
  // An error text from setup, or a failure to build or run the application,
  // comes back as `failure` and the caller reports it.
  [[nodiscard]] virtual RunResult run(const ApplicationOptions& options, ApplicationCallbacks callbacks) = 0;

  // Runs `work` on the main thread later; safe from any thread.
  virtual void dispatch(std::function<void()> work) = 0;

  // Creates the window; an error text when that fails.
  [[nodiscard]] virtual std::optional<std::string> create_window(const WindowOptions& options,
                                                                 WindowHooks hooks) = 0;
  [[nodiscard]] virtual bool has_window(const std::string& label) const = 0;
  // The web view's user agent; the shell's default before any change.
  [[nodiscard]] virtual std::optional<std::string> user_agent(const std::string& label) const = 0;
  virtual bool set_user_agent(const std::string& label, const std::string& user_agent) = 0;
  // Current top-level address of the web view.
  [[nodiscard]] virtual std::optional<std::string> current_address(const std::string& label) const = 0;
  virtual bool navigate(const std::string& label, const std::string& address) = 0;
  virtual bool reload(const std::string& label) = 0;
  // Runs a page script without waiting for it.
  virtual bool run_script(const std::string& label, const std::string& script) = 0;
  // Runs a page script; `done` receives the completion value serialized as
  // JSON, or nothing when the script failed.
  virtual void evaluate_script(const std::string& label, const std::string& script,
                               std::function<void(std::optional<std::string> json)> done) = 0;
  // Names of the cookies the web view holds for `address`; nothing on failure.
  virtual void cookie_names(const std::string& label, const std::string& address,
                            std::function<void(std::optional<std::vector<std::string>> names)> done) = 0;
  virtual bool set_title(const std::string& label, const std::string& title) = 0;
  // Restore when minimized, show, give keyboard focus; each step regardless of the others.
  virtual void focus(const std::string& label) = 0;
  [[nodiscard]] virtual std::optional<bool> is_fullscreen(const std::string& label) const = 0;
  virtual bool set_fullscreen(const std::string& label, bool fullscreen) = 0;
  virtual bool set_menu_checked(const std::string& label, MenuPosition position, bool checked) = 0;
  // The window's menu as built, for walking it; nothing when there is no window.
  [[nodiscard]] virtual std::optional<MenuBar> menu(const std::string& label) const = 0;

  // Shows a message box without waiting; the answer arrives later.
  virtual void show_message(const MessageBox& box, MessageAnswer answer) = 0;
  // The system's default handler for the address (browser, mail, telephone).
  virtual bool open_external(const std::string& address) = 0;
  // Hands a desktop notification to the notification server; `done`, when
  // given, learns on the main thread whether the server took it.
  virtual void show_notification(const std::string& title, const std::string& body,
                                 std::function<void(bool shown)> done) = 0;

  // The per-user configuration folder of the application.
  [[nodiscard]] virtual std::filesystem::path data_dir() const = 0;

  // Blocking credential store, which may wait on the keyring's unlock
  // prompt: call from a thread that nothing else waits for.
  [[nodiscard]] virtual std::optional<std::string> read_credential(const std::string& target,
                                                                   const std::string& user) = 0;
  virtual bool write_credential(const std::string& target, const std::string& user,
                                const std::string& secret) = 0;
  virtual bool delete_credential(const std::string& target, const std::string& user) = 0;

  // Ends the event loop and the process with `status` (after the window
  // placement has been written).
  virtual void exit(int status) = 0;
  // The clean-up exit() does before the event loop ends (the window placement
  // written), for a caller that ends the process itself right afterwards.
  virtual void prepare_exit() = 0;
};

}  // namespace zenvaro::shell
