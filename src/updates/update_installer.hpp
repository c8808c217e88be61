#pragma once

// What the update feature does on this computer once a download checks out:
// writes the installer file, starts it (or hands a Debian package to the
// desktop's package installer) and ends the process once it runs.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "updates/installer.hpp"
#include "updates/outcome.hpp"

namespace zenvaro::updates {

// Every call but end_process() blocks; the update feature makes them on a
// blocking-work thread.
class UpdateInstaller {
 public:
  virtual ~UpdateInstaller() = default;

  [[nodiscard]] virtual Outcome<std::filesystem::path> write(std::string_view bytes, InstallerKind kind) = 0;
  // Nothing when the installer started; otherwise why not.
  [[nodiscard]] virtual std::optional<Failure> launch(const std::vector<std::string>& command) = 0;
  // Nothing when the desktop's package installer started with `package`.
  [[nodiscard]] virtual std::optional<Failure> open_package(const std::filesystem::path& package) = 0;
  // Ends the process with status 0; the installer runs and replaces this
  // program.
  virtual void end_process() = 0;
};

// The program's: write_installer, launch_installer,
// open_with_package_installer and the immediate end of the process.
[[nodiscard]] std::shared_ptr<UpdateInstaller> program_installer();

}  // namespace zenvaro::updates
