#include "shell/gtk/network_process_watch.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include <glib-unix.h>

namespace zenvaro::shell::gtk {
namespace {

constexpr std::string_view network_process_name = "WebKitNetworkProcess";

std::string file_text(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The program's child whose command line runs the network process: the
// process itself, or the sandbox launcher that runs it and ends with it.
std::optional<pid_t> network_process_child() {
  const std::string self = std::to_string(getpid());
  GDir* tasks = g_dir_open(("/proc/" + self + "/task").c_str(), 0, nullptr);
  if (tasks == nullptr) return std::nullopt;
  std::optional<pid_t> found;
  while (const char* task = g_dir_read_name(tasks)) {
    std::istringstream children(file_text("/proc/" + self + "/task/" + task + "/children"));
    pid_t child = 0;
    while (!found && children >> child) {
      if (file_text("/proc/" + std::to_string(child) + "/cmdline").find(network_process_name) != std::string::npos) {
        found = child;
      }
    }
    if (found) break;
  }
  g_dir_close(tasks);
  return found;
}

}  // namespace

void NetworkProcessWatch::follow() {
  if (source_ != 0) return;
  const std::optional<pid_t> child = network_process_child();
  if (!child) return;
  // glibc's own wrapper is declared without C linkage in this release.
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, *child, 0));
  if (pidfd_ < 0) return;
  // A pidfd is close-on-exec: never inherited by the processes started later.
  source_ = g_unix_fd_add(pidfd_, G_IO_IN, &ended_cb, this);
}

void NetworkProcessWatch::stop() {
  if (source_ != 0) g_source_remove(source_);
  source_ = 0;
  if (pidfd_ >= 0) close(pidfd_);
  pidfd_ = -1;
}

gboolean NetworkProcessWatch::ended_cb(gint, GIOCondition, gpointer self) {
  auto* watch = static_cast<NetworkProcessWatch*>(self);
  // The source ends with this call.
  watch->source_ = 0;
  close(watch->pidfd_);
  watch->pidfd_ = -1;
  watch->ended_();
  return G_SOURCE_REMOVE;
}

}  // namespace zenvaro::shell::gtk
