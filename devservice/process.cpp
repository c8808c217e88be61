/*
 * Runs an external program to completion and hands back its combined output and exit code. The
 * calling thread blocks throughout: it makes a pipe, spawns the child with both output streams on
 * the write end, reads until end of file and then reaps the child. Failing to start or to wait for
 * the program is an error outcome, while a nonzero exit is an ordinary result for the caller to
 * judge.
 */
#include "process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace zenvaro::devservice {
namespace {

// Owns the file actions so that each return path destroys them; copying is disabled because two
// owners would destroy the same object twice.
class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
};

class SpawnAttributes {
 public:
  SpawnAttributes() { posix_spawnattr_init(&attributes_); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_{};
};

}  // namespace

Outcome<ProgramResult> run_program(const std::vector<std::string>& argv) {
  if (argv.empty()) {
    return fail(std::string("no program given"));
  }
  int pipe_fds[2];
  // Close-on-exec keeps both pipe ends out of programs spawned meanwhile by other threads. The
  // dup2 copies in the child do not carry the flag, so its output streams survive the exec.
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    return fail(std::string("pipe: ") + std::strerror(errno));
  }
  SpawnActions actions;
  posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(actions.get(), pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(actions.get(), pipe_fds[1], STDERR_FILENO);
  SpawnAttributes attributes;
  posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSID);

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) {
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  // exec-style argument arrays end with a null pointer. The other pointers borrow from argv, which
  // outlives the call.
  args.push_back(nullptr);

  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], actions.get(), attributes.get(), args.data(), environ);
  // The parent must drop its own write end before reading, or read would never report end of file.
  close(pipe_fds[1]);
  // posix_spawnp returns the error number itself, so the message is built from that value and not
  // from errno.
  if (spawned != 0) {
    close(pipe_fds[0]);
    return fail(argv[0] + ": " + std::strerror(spawned));
  }

  ProgramResult result;
  char buffer[4096];
  // Drain the pipe before waiting: a child that fills it blocks in write, and waiting first would
  // then deadlock.
  for (;;) {
    const ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
    if (n > 0) {
      result.output.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(pipe_fds[0]);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      return fail(std::string("waitpid: ") + std::strerror(errno));
    }
  }
  // Death by signal follows the shell convention, so a child killed by signal 9 gives 137.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace zenvaro::devservice
