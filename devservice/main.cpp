// zenvaro-devservice: the development stand-in for the web service. Serves
// HTTPS for the service host and its "www." form, and a JSON control API on
// loopback; prints "ready" once both listen; ends on SIGTERM or SIGINT.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <pthread.h>

#include "listener.hpp"
#include "options.hpp"
#include "servers.hpp"
#include "service.hpp"

namespace dev = zenvaro::devservice;

namespace {

int fail_with(const std::string& message, int code) {
  std::cerr << "zenvaro-devservice: " << message << "\n";
  return code;
}

// The folder for generated installers and signatures; a private temporary
// one, removed at exit, unless --state-dir names one.
struct StateDir {
  std::filesystem::path path;
  bool temporary = false;

  // The error_code overload keeps a failed removal from throwing out of the destructor.
  ~StateDir() {
    if (temporary) {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  }
};

// Fills `dir` and tells whether the folder can be used. A folder named by the caller may exist
// already and leaves `temporary` false, so it outlives the program.
bool prepare_state_dir(const std::optional<std::filesystem::path>& wanted, StateDir& dir) {
  std::error_code error;
  if (wanted) {
    dir.path = *wanted;
    std::filesystem::create_directories(dir.path, error);
    return !error && std::filesystem::is_directory(dir.path);
  }
  // mkdtemp writes the final name over the six X characters, so it needs a mutable string.
  // `temporary` is set only once the folder exists, so the destructor cannot remove a path that
  // was not created here.
  std::string pattern = (std::filesystem::temp_directory_path(error) / "zenvaro-devservice-XXXXXX").string();
  if (error || mkdtemp(pattern.data()) == nullptr) {
    return false;
  }
  dir.path = pattern;
  dir.temporary = true;
  return true;
}

std::string endpoint_text(const dev::Endpoint& endpoint) {
  return endpoint.address + ":" + std::to_string(endpoint.port);
}

}  // namespace

int main(int argc, char** argv) {
  const auto parsed = dev::parse_options(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed) {
    std::cerr << "zenvaro-devservice: " << parsed.error() << "\n" << dev::usage_text();
    return 2;
  }
  const dev::Options& options = parsed.value();
  if (options.minisign_key && !std::filesystem::is_regular_file(*options.minisign_key)) {
    return fail_with("no minisign secret key at " + options.minisign_key->string(), 2);
  }

  // Blocked before any thread starts, so only sigwait below receives them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  // Otherwise a write to a connection closed by its peer could end the whole process.
  std::signal(SIGPIPE, SIG_IGN);

  // Declared before the service and the listeners, so on every return from here on the folder is
  // removed after they are gone.
  StateDir state_dir;
  if (!prepare_state_dir(options.state_dir, state_dir)) {
    return fail_with("cannot use a state folder", 1);
  }

  dev::ServiceConfig config;
  config.host = options.host;
  config.dev_password = options.dev_password;
  config.state_dir = state_dir.path;
  config.minisign_key = options.minisign_key;
  dev::Service service(config, dev::system_clock());

  // Written and read by the control server's handlers, one at a time.
  bool serving_untrusted = false;
  // The factory reads serving_untrusted at each opening, so a change of the flag takes effect only
  // after a stop and a new start.
  dev::Listener site(
      [&] {
        return serving_untrusted ? dev::make_https_server(service, *options.untrusted_cert, *options.untrusted_key)
                                 : dev::make_https_server(service, options.cert, options.key);
      },
      options.https.address, options.https.port);
  // Listener guards its single calls; this mutex makes the stop, the flag change and the start one
  // step when control requests overlap.
  std::mutex switching;
  dev::Listener control(
      [&] {
        return dev::make_control_server(service, [&](dev::DownMode mode) {
          const std::lock_guard lock(switching);
          if (mode == dev::DownMode::refuse) {
            site.stop();
            return true;
          }
          const bool untrusted = mode == dev::DownMode::untrusted;
          // Refused before anything changes, so the site stays as it was, and the factory does not
          // dereference an absent certificate.
          if (untrusted && !options.untrusted_cert) {
            return false;
          }
          // start() returns true at once on a running listener, so without this stop the old
          // certificate would stay in use. If the site is already down, stop() does nothing.
          if (untrusted != serving_untrusted) {
            site.stop();
            serving_untrusted = untrusted;
          }
          return site.start();
        });
      },
      options.control.address, options.control.port);
  // Shares the service but not the switching: it keeps the normal certificate and stays up while
  // the site is down.
  std::optional<dev::Listener> frame_site;
  if (options.frame_https) {
    frame_site.emplace([&] { return dev::make_https_server(service, options.cert, options.key); },
                       options.frame_https->address, options.frame_https->port);
  }

  // On a failure here or below, the destructors stop whatever has already started.
  if (!site.start()) {
    return fail_with("cannot serve HTTPS on " + endpoint_text(options.https) +
                         " (check the certificate, the key and the address)",
                     1);
  }
  if (frame_site && !frame_site->start()) {
    return fail_with("cannot serve HTTPS on " + endpoint_text(*options.frame_https), 1);
  }
  if (!control.start()) {
    return fail_with("cannot serve the control API on " + endpoint_text(options.control), 1);
  }
  // std::endl flushes, so a parent reading through a pipe sees the line at once.
  std::cout << "ready" << std::endl;

  int received = 0;
  sigwait(&stop_signals, &received);
  service.stop_pausing();
  // Control stops first and waits for its requests in progress, so no handler can start the site
  // again after site.stop().
  control.stop();
  if (frame_site) {
    frame_site->stop();
  }
  site.stop();
  return 0;
}
