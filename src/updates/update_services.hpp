#pragma once

// What the program hands the update feature: the settings of this build,
// its transport to the update source, its installer and the threads that
// take blocking work.

#include <memory>

#include <boost/asio/any_io_executor.hpp>

#include "updates/update_installer.hpp"
#include "updates/update_transport.hpp"
#include "updates/updater.hpp"

namespace zenvaro::updates {

struct UpdateServices {
  std::shared_ptr<UpdateTransport> transport;
  std::shared_ptr<UpdateInstaller> installer;
  // Where the installer's blocking calls run.
  boost::asio::any_io_executor blocking;
};

// The settings of this build: the service's manifest address, the built-in
// key, passive installs, signed versions required.
[[nodiscard]] UpdaterSettings build_settings();

// The services of the real program: transfers on a curl engine of their own
// over `tasks`, file work on `blocking`.
[[nodiscard]] UpdateServices program_services(boost::asio::any_io_executor tasks,
                                              boost::asio::any_io_executor blocking);

}  // namespace zenvaro::updates
