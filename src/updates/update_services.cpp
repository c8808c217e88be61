/*
 * Gathers the values in config into updater settings and puts the transport, installer and
 * blocking executor together. Both functions only assemble; Updater::build is what checks the
 * settings.
 */
#include "updates/update_services.hpp"

#include <string>
#include <utility>

#include "config/config.hpp"
#include "config/update_key.hpp"

namespace zenvaro::updates {

UpdaterSettings build_settings() {
  UpdaterSettings settings;
  // Updater::build accepts exactly one endpoint, so a second address here would make it fail.
  settings.endpoints = {config::update_endpoint()};
  settings.pubkey = std::string(config::update_pubkey);
  settings.require_signed_version = true;
  settings.install_mode = InstallMode::passive;
  settings.current_version = std::string(config::app_version);
  settings.packaging_kind = std::string(config::packaging_kind);
  settings.user_agent = config::updater_user_agent();
  return settings;
}

UpdateServices program_services(boost::asio::any_io_executor tasks, boost::asio::any_io_executor blocking) {
  UpdateServices services;
  services.transport = curl_transport(std::move(tasks));
  services.installer = program_installer();
  services.blocking = std::move(blocking);
  return services;
}

}  // namespace zenvaro::updates
