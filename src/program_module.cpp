// The program behind the entry executable: loaded by it only when no
// instance runs yet, so that a later launch never loads GTK or WebKit.

#include <string>
#include <vector>

#include "shell/gtk/credential_store.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "startup/startup.hpp"
#include "support/trace/phase_trace.hpp"

extern "C" __attribute__((visibility("default"))) int zenvaro_program_main(int argc, char** argv) {
  zenvaro::trace::phase("main");
  const auto shell = zenvaro::shell::gtk::make_shell();
  return zenvaro::startup::run(*shell, zenvaro::shell::gtk::make_credential_store(),
                               std::vector<std::string>(argv, argv + argc));
}
