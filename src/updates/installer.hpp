#pragma once

// A verified installer on disk and its start: the format check, a private
// temporary folder, the command line of each installer kind, and the launch.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "updates/outcome.hpp"
#include "updates/updater.hpp"

namespace zenvaro::updates {

enum class InstallerKind { executable, windows_installer, debian_package };

// "MZ" starts an executable installer, D0 CF 11 E0 A1 B1 1A E1 (the
// compound-file signature) a Windows Installer package. A copy of the
// packaging kind "deb" takes a Debian package (an ar archive whose first
// member is debian-binary) and nothing else; the other kinds never take one.
[[nodiscard]] Outcome<InstallerKind> installer_kind(std::string_view bytes, std::string_view packaging_kind);

// Writes the installer into a new folder of its own (mode 0700) under the
// system's temporary folder, named with ".exe", ".msi" or ".deb" by its kind.
[[nodiscard]] Outcome<std::filesystem::path> write_installer(std::string_view bytes, InstallerKind kind);

// The program and its arguments for a Windows installer kind (a Debian
// package goes to the desktop's package installer, see package_installer.hpp).
// `system_root` is the SYSTEMROOT environment variable, when set.
[[nodiscard]] std::vector<std::string> installer_command(InstallerKind kind, const std::filesystem::path& file,
                                                         InstallMode mode, const std::optional<std::string>& system_root);

// Starts the command in a session of its own, found on PATH as execvp finds
// it; a file that is not a binary runs through /bin/sh, as execvp runs it.
// Nothing when it started; otherwise why not.
[[nodiscard]] std::optional<Failure> launch_installer(const std::vector<std::string>& command);

// The description of a launch that failed with `error` (an errno value), in
// the terms of the installer launch's return values.
[[nodiscard]] std::string launch_failure_text(int error);

}  // namespace zenvaro::updates
