// The entry executable. It links GIO only: a later launch hands its command
// line to the running instance and ends without loading the window's
// libraries; a first launch loads the program module and runs it.

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "config/config.hpp"
#include "lib/run_mode.hpp"
#include "shell/gio/running_instance.hpp"
#include "support/trace/phase_trace.hpp"

namespace {

using ProgramMain = int (*)(int, char**);

// Beside this executable while it runs from its build folder, else where it
// is installed.
std::string program_module_path() {
  char self[4096];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length > 0) {
    const std::string program(self, static_cast<std::size_t>(length));
    if (program.substr(0, program.rfind('/')) == ZENVARO_BUILD_BIN_DIR) return ZENVARO_PROGRAM_MODULE_BUILD_PATH;
  }
  return ZENVARO_PROGRAM_MODULE_INSTALL_PATH;
}

[[noreturn]] void fail_to_start(const char* reason) {
  std::fprintf(stderr, "Zenvaro failed to start: %s\n", reason);
  std::fflush(nullptr);
  std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  // Self-check runs stand alone; every other launch goes to a running
  // instance when there is one.
  if (zenvaro::lib::self_check_request() == nullptr) {
    if (const auto status = zenvaro::shell::gio::hand_to_running_instance(
            zenvaro::config::app_id, std::vector<std::string>(argv, argv + argc))) {
      zenvaro::trace::phase("handed-over");
      return *status;
    }
  }
  void* program = ::dlopen(program_module_path().c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (program == nullptr) fail_to_start(::dlerror());
  const auto program_main = reinterpret_cast<ProgramMain>(::dlsym(program, "zenvaro_program_main"));
  if (program_main == nullptr) fail_to_start(::dlerror());
  return program_main(argc, argv);
}
