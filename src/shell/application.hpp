#pragma once

// The application around the window: uniqueness, the event loop and the
// callbacks that start-up registers before it runs.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zenvaro::shell {

struct LocalAsset {
  std::string_view bytes;      // lives as long as the program
  std::string_view mime_type;  // e.g. "text/html; charset=utf-8"
};

// The files the shell serves on the local asset origin, with the content
// security policy they are served under.
class LocalAssets {
 public:
  virtual ~LocalAssets() = default;
  // Looks a file up by the path of a local asset address ("/index.html");
  // nothing for any other path.
  [[nodiscard]] virtual std::optional<LocalAsset> find(std::string_view path) const = 0;
  [[nodiscard]] virtual const std::string& content_security_policy() const = 0;
};

struct ApplicationOptions {
  std::string app_id;
  // Normal mode: a second launch hands its arguments to the running instance
  // and exits. Off in self-check mode, where runs are independent.
  bool single_instance = true;
  std::vector<std::string> arguments;  // program name first
  // The first page the main window will open. The shell may start loading it
  // before the application is registered and the window is built, so that
  // the web content's process comes up meanwhile; empty starts nothing early.
  std::string main_window_page;
  // Served on the local asset origin; must outlive the run.
  const LocalAssets* local_assets = nullptr;
};

struct ApplicationCallbacks {
  // Runs once on the main thread when the application is built; an error text fails start-up.
  std::function<std::optional<std::string>()> setup;
  // A second launch's arguments (program name first) and working directory.
  std::function<void(const std::vector<std::string>& arguments, const std::string& working_dir)>
      second_instance;
  // A menu item with an id was chosen.
  std::function<void(const std::string& id)> menu_event;
};

struct RunResult {
  int status = 0;
  std::optional<std::string> failure;
};

}  // namespace zenvaro::shell
