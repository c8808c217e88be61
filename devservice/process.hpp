#pragma once

#include <string>
#include <vector>

#include "outcome.hpp"

namespace zenvaro::devservice {

struct ProgramResult {
  int exit_code = -1;
  std::string output;  // standard output and standard error together
};

// Runs a program found on PATH with these arguments, without a shell, with
// standard input from /dev/null and in a session of its own, so a tool that
// would ask for a password fails instead of waiting for a terminal.
[[nodiscard]] Outcome<ProgramResult> run_program(const std::vector<std::string>& argv);

}  // namespace zenvaro::devservice
