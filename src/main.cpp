#include <string>
#include <vector>

#include "lib/startup.hpp"
#include "shell/gtk/gtk_shell.hpp"

int main(int argc, char** argv) {
  const auto shell = zenvaro::shell::gtk::make_shell();
  zenvaro::lib::run(*shell, std::vector<std::string>(argv, argv + argc));
}
