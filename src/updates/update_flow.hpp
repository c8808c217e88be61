#pragma once

// The application's side of updates: one check with its dialogs, guarded so
// that only one runs at a time, and the installation the offer starts.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "state/app_state.hpp"
#include "updates/https_get.hpp"
#include "updates/updater.hpp"

namespace zenvaro::updates {

// What the update flow does outside the program: the network, the launch of
// the installer and the end of the process.
struct UpdateServices {
  // Writes the installer file and launches it.
  boost::asio::any_io_executor blocking;
  std::function<UpdaterSettings()> settings;
  // Carries one request to its answer within the request's bounds.
  std::function<boost::asio::awaitable<Outcome<HttpsAnswer>>(HttpsRequest)> fetch;
  // Blocking; runs on `blocking`. Nothing when the installer started.
  std::function<std::optional<Failure>(const std::vector<std::string>&)> launch;
  // Blocking; runs on `blocking`. Hands a Debian package to the desktop's
  // package installer; nothing when that started.
  std::function<std::optional<Failure>(const std::filesystem::path&)> open_package;
  // Ends the process with status 0 once the installer runs.
  std::function<void()> exit_process;
  // Set while an install runs: accepting a second open offer then starts
  // nothing.
  std::shared_ptr<std::atomic<bool>> installing = std::make_shared<std::atomic<bool>>(false);
};

// The settings of this build: the service's manifest address, the built-in
// key, passive installs, signed versions required.
[[nodiscard]] UpdaterSettings build_settings();

// The services of the real program: transfers on a curl engine of their own
// over `tasks`, file work on `blocking`.
[[nodiscard]] UpdateServices program_services(boost::asio::any_io_executor tasks,
                                              boost::asio::any_io_executor blocking);

// One check with its dialogs; it finishes once the dialog, if any, is open.
// Returns at once while another check holds `running`.
[[nodiscard]] boost::asio::awaitable<void> check_for_updates(AppState& state, std::atomic<bool>& running,
                                                             std::shared_ptr<const UpdateServices> services,
                                                             bool interactive);

// Downloads, verifies and starts the installer, then ends the process; any
// failure shows the install-failed dialog and the program keeps running.
[[nodiscard]] boost::asio::awaitable<void> install_update(AppState& state,
                                                          std::shared_ptr<const UpdateServices> services,
                                                          OfferedUpdate update);

}  // namespace zenvaro::updates
