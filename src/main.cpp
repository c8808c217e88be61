#include <string>
#include <vector>

#include "lib/startup.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "support/trace/phase_trace.hpp"

int main(int argc, char** argv) {
  zenvaro::trace::phase("main");
  const auto shell = zenvaro::shell::gtk::make_shell();
  zenvaro::lib::run(*shell, std::vector<std::string>(argv, argv + argc));
}
