#pragma once

// Throwaway minisign key pairs and signatures made by the minisign
// command-line tool, for tests of the verification.

#include <fcntl.h>
#include <sys/wait.h>
#include <spawn.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/encoding/base64.hpp"
#include "support/testing/temp_folder.hpp"

extern char** environ;

namespace zenvaro::updates::testing {

using zenvaro::testing::read_file;
using zenvaro::testing::write_file;

// Runs a program found on PATH and waits; throws unless it exits 0.
inline void run_tool(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + command[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(command[0] + " failed");
}

inline std::string base64_of(const std::string& text) { return encoding::base64_encode(encoding::as_bytes(text)); }

// One key pair of the minisign tool, without a password.
class MinisignKey {
 public:
  explicit MinisignKey(const std::filesystem::path& folder, const std::string& name)
      : public_file_(folder / (name + ".pub")), secret_file_(folder / (name + ".key")) {
    run_tool({"minisign", "-G", "-W", "-f", "-p", public_file_.string(), "-s", secret_file_.string()});
  }

  // Base64 of the public key file, as built into the program.
  [[nodiscard]] std::string public_key() const { return base64_of(read_file(public_file_)); }

  // Base64 of the signature file for `data`: prehashed unless `legacy`.
  [[nodiscard]] std::string sign(const std::string& data, const std::string& trusted_comment,
                                 bool legacy = false) const {
    const std::filesystem::path file = public_file_.parent_path() / "signed-file";
    write_file(file, data);
    std::vector<std::string> command = {"minisign", "-S", "-s", secret_file_.string(), "-m", file.string(),
                                        "-t", trusted_comment};
    if (legacy) command.emplace_back("-l");
    run_tool(command);
    return base64_of(read_file(file.string() + ".minisig"));
  }

 private:
  std::filesystem::path public_file_;
  std::filesystem::path secret_file_;
};

}  // namespace zenvaro::updates::testing
