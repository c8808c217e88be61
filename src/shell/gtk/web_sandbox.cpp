#include "shell/gtk/web_sandbox.hpp"

#include <vector>

#include "shell/gtk/user_folder.hpp"

namespace zenvaro::shell::gtk {
namespace {

// WebKitGTK runs the bubblewrap it was built against, at this fixed path,
// whatever PATH says.
constexpr const char* bubblewrap = "/usr/bin/bwrap";

// The namespaces WebKit asks for, a root as small as its own, and the
// user's folders that it binds into that root before it links /var/tmp and
// /var/run to /tmp and /run: a folder beneath either link stops bubblewrap.
std::vector<std::string> trial_command(const std::string& app_id) {
  std::vector<std::string> command = {
      bubblewrap, "--die-with-parent", "--unshare-pid", "--unshare-uts", "--unshare-ipc", "--unshare-net",
      "--ro-bind", "/usr", "/usr", "--ro-bind-try", "/lib", "/lib", "--ro-bind-try", "/lib64", "/lib64",
      "--dev", "/dev", "--proc", "/proc", "--tmpfs", "/tmp", "--dir", "/run"};
  for (const std::string& folder : {std::string(g_get_user_runtime_dir()), user_folder(g_get_user_data_dir(), app_id),
                                    user_folder(g_get_user_cache_dir(), app_id)}) {
    command.insert(command.end(), {"--bind-try", folder, folder});
  }
  command.insert(command.end(), {"--symlink", "../run", "/var/run", "--symlink", "../tmp", "/var/tmp", "--",
                                 "/usr/bin/true"});
  return command;
}

}  // namespace

WebSandboxProbe::WebSandboxProbe(const std::string& app_id) {
  const std::vector<std::string> command = trial_command(app_id);
  std::vector<const gchar*> argv;
  for (const std::string& word : command) argv.push_back(word.c_str());
  argv.push_back(nullptr);
  glib::ErrorSlot error;
  trial_.reset(g_subprocess_newv(argv.data(),
                                 static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_SILENCE |
                                                               G_SUBPROCESS_FLAGS_STDERR_PIPE),
                                 error.out()));
  if (trial_ == nullptr) spawn_failure_ = std::string("cannot run ") + bubblewrap + ": " + error.take()->message;
}

std::optional<std::string> WebSandboxProbe::failure() {
  if (trial_ == nullptr) return spawn_failure_;
  gchar* said = nullptr;
  glib::ErrorSlot error;
  const bool read = g_subprocess_communicate_utf8(trial_.get(), nullptr, nullptr, nullptr, &said, error.out());
  const glib::GCharPtr stderr_text(said);
  if (!read) return std::string("cannot read ") + bubblewrap + ": " + error.take()->message;
  if (g_subprocess_get_successful(trial_.get())) return std::nullopt;
  std::string reason = stderr_text != nullptr ? stderr_text.get() : "";
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
  if (reason.empty()) reason = std::string(bubblewrap) + " failed";
  return "the web sandbox cannot start: " + reason;
}

}  // namespace zenvaro::shell::gtk
