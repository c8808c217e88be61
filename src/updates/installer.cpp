/*
 * Takes an installer from raw bytes to a running process. The leading bytes and the packaging kind
 * decide the installer kind, which then fixes both the file name on disk and the shape of the
 * command line, so the same kind has to be passed through all steps. Launching only starts the
 * command and does not wait for it. No state is kept between the steps, and system errors come
 * back as descriptions.
 */
#include "updates/installer.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

// POSIX leaves this declaration to the program; the installer inherits the environment through it.
extern char** environ;

namespace zenvaro::updates {
namespace {

constexpr std::string_view compound_file_signature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
// The ar archive's magic, then the name field of its first member.
constexpr std::string_view debian_package_signature = "!<arch>\ndebian-binary   ";

std::string_view file_name(InstallerKind kind) {
  switch (kind) {
    case InstallerKind::executable:
      return "Zenvaro-setup.exe";
    case InstallerKind::windows_installer:
      return "Zenvaro.msi";
    case InstallerKind::debian_package:
      return "zenvaro.deb";
  }
  // Reached only for a value outside the enumerators; the switch has no default, so compilers can
  // warn about an unhandled new kind.
  return "Zenvaro-setup.exe";
}

std::string os_text(int error) { return std::generic_category().message(error); }

// A write may take only part of the data: if 4 of 10 bytes go out, the loop continues with the
// other 6. Empty input succeeds at once. On false, errno still holds the cause.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// posix_spawnp with `argv`; the errno value when it failed.
int spawn(const std::vector<std::string>& command) {
  // The pointers borrow from the strings in command, which must stay unchanged until the spawn
  // returns. The command needs at least one element, as argv[0] is the program.
  std::vector<char*> argv;
  argv.reserve(command.size() + 1);
  for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  if (const int error = posix_spawnattr_init(&attributes); error != 0) return error;
  // The installer outlives this process, which exits right after starting it.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  // The error is the return value, not errno. Zero means the child was started, not that the
  // installer succeeded.
  const int error = posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  return error;
}

}  // namespace

Outcome<InstallerKind> installer_kind(std::string_view bytes, std::string_view packaging_kind) {
  // Both outcomes return here, so a deb copy never reaches the Windows checks below.
  if (packaging_kind == "deb") {
    if (bytes.starts_with(debian_package_signature)) return InstallerKind::debian_package;
    return Failure{"invalid installer format: the file is not a Debian package"};
  }
  if (bytes.starts_with("MZ")) return InstallerKind::executable;
  if (bytes.starts_with(compound_file_signature)) return InstallerKind::windows_installer;
  return Failure{
      "invalid installer format: the file is neither an executable installer (MZ) nor a Windows Installer package"};
}

Outcome<std::filesystem::path> write_installer(std::string_view bytes, InstallerKind kind) {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) return Failure{"no temporary folder: " + error.message()};
  // mkdtemp replaces the six X characters in place, so this must be a writable string, and
  // afterwards it holds the real folder name.
  std::string folder_template = (base / "zenvaro-update-XXXXXX").string();
  if (::mkdtemp(folder_template.data()) == nullptr) {
    return Failure{"cannot create a temporary folder in " + base.string() + ": " + os_text(errno)};
  }
  const std::filesystem::path file = std::filesystem::path(folder_template) / file_name(kind);
  // O_EXCL insists on a new file, O_CLOEXEC keeps the descriptor out of spawned programs, and the
  // owner's execute bit lets the file be started directly.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0700);
  if (fd < 0) return Failure{"cannot create " + file.string() + ": " + os_text(errno)};
  const bool written = write_all(fd, bytes);
  // Saved at once, because the close below may overwrite errno.
  const int write_error = errno;
  // The close comes first in the condition so that it runs even after a failed write. Its own
  // error counts too, since some write errors show up only then. A file still open for writing
  // could not be executed either (ETXTBSY).
  if (::close(fd) != 0 || !written) {
    return Failure{"cannot write " + file.string() + ": " + os_text(written ? errno : write_error)};
  }
  return file;
}

std::vector<std::string> installer_command(InstallerKind kind, const std::filesystem::path& file, InstallMode mode,
                                           const std::optional<std::string>& system_root) {
  // Every other kind gets the msiexec form, so a Debian package must not be passed in.
  if (kind == InstallerKind::executable) {
    std::vector<std::string> command = {file.string()};
    if (mode == InstallMode::passive) command.emplace_back("/P");
    if (mode == InstallMode::quiet) command.emplace_back("/S");
    command.emplace_back("/UPDATE");
    return command;
  }
  const std::string msiexec =
      system_root ? (std::filesystem::path(*system_root) / "System32" / "msiexec.exe").string() : "msiexec.exe";
  const char* ui = mode == InstallMode::passive ? "/passive" : mode == InstallMode::quiet ? "/quiet" : "/qb+";
  return {msiexec, "/i", file.string(), ui, "/promptrestart"};
}

std::string launch_failure_text(int error) {
  switch (error) {
    case ENOMEM:
    case EAGAIN:
      return "the system is out of memory or resources";
    case ETXTBSY:
      return "a sharing violation occurred";
    case ENOENT:      // file not found
    case ENOTDIR:     // path not found
    case ELOOP:
    case ENAMETOOLONG:
    case EACCES:      // access denied
    case EPERM:
    case E2BIG:       // not enough memory for the arguments
    case ENOEXEC:     // bad format
    case ELIBBAD:
      return os_text(error);
    default:
      return "starting the installer failed with code " + std::to_string(error);
  }
}

std::optional<Failure> launch_installer(const std::vector<std::string>& command) {
  int error = spawn(command);
  // Only this error is retried. {"a.exe", "/P"} becomes {"/bin/sh", "a.exe", "/P"}, so the script
  // sees /P as its first argument, and the second attempt's error replaces the first.
  if (error == ENOEXEC) {
    // execvp's fallback for a file without a binary header: a shell script.
    std::vector<std::string> through_shell = {"/bin/sh"};
    through_shell.insert(through_shell.end(), command.begin(), command.end());
    error = spawn(through_shell);
  }
  if (error == 0) return std::nullopt;
  return Failure{launch_failure_text(error)};
}

}  // namespace zenvaro::updates
