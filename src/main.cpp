// The entry executable. It links GIO only: a later launch hands its command
// line to the running instance and ends without loading the window's
// libraries; a first launch loads the program module and runs it.

#include <dlfcn.h>

#include <gio/gio.h>

#include <string>
#include <vector>

#include "config/config.hpp"
#include "config/run_mode.hpp"
#include "config/start_failure.hpp"
#include "shell/gio/glib_helpers.hpp"
#include "shell/gio/program_folder.hpp"
#include "shell/gio/running_instance.hpp"
#include "support/trace/phase_trace.hpp"

namespace {

using ProgramMain = int (*)(int, char**);

std::string program_module_path() {
  return zenvaro::shell::gio::executable_is_in(ZENVARO_BUILD_BIN_DIR) ? ZENVARO_PROGRAM_MODULE_BUILD_PATH
                                                                      : ZENVARO_PROGRAM_MODULE_INSTALL_PATH;
}

}  // namespace

int main(int argc, char** argv) {
  // The window draws its pages on the CPU (see the web view's settings), so
  // WebKit's DMA-BUF renderer, which hands pages to the window through GL,
  // brings nothing; without it the web process is ready about 100 ms sooner.
  // Set before any thread runs, as changes to the environment must be; a
  // value the user chose stands.
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  // Web content always runs in WebKit's sandbox.
  g_unsetenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS");
  // Self-check runs stand alone; every other launch goes to a running
  // instance when there is one. The session bus stays connected for the
  // whole run: the application's registration then takes this connection
  // rather than opening another.
  zenvaro::shell::glib::GObjectPtr<GDBusConnection> bus;
  if (zenvaro::config::self_check_request() == nullptr) {
    bus.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (bus != nullptr) {
      if (const auto status = zenvaro::shell::gio::hand_to_running_instance(
              bus.get(), zenvaro::config::app_id, std::vector<std::string>(argv, argv + argc))) {
        zenvaro::trace::phase("handed-over");
        return *status;
      }
    }
  }
  void* program = ::dlopen(program_module_path().c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (program == nullptr) {
    zenvaro::config::report_start_failure(::dlerror());
    return 1;
  }
  const auto program_main = reinterpret_cast<ProgramMain>(::dlsym(program, "zenvaro_program_main"));
  if (program_main == nullptr) {
    zenvaro::config::report_start_failure(::dlerror());
    return 1;
  }
  return program_main(argc, argv);
}
