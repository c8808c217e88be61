#include "updates/update_installer.hpp"

#include <cstdio>
#include <cstdlib>

#include "updates/package_installer.hpp"

namespace zenvaro::updates {
namespace {

class ProgramInstaller final : public UpdateInstaller {
 public:
  Outcome<std::filesystem::path> write(std::string_view bytes, InstallerKind kind) override {
    return write_installer(bytes, kind);
  }

  std::optional<Failure> launch(const std::vector<std::string>& command) override { return launch_installer(command); }

  std::optional<Failure> open_package(const std::filesystem::path& package) override {
    return open_with_package_installer(package);
  }

  // The installer may replace this program's files at once: nothing of it
  // runs any more, no destructor, no handler.
  void end_process() override {
    std::fflush(nullptr);
    std::_Exit(0);
  }
};

}  // namespace

std::shared_ptr<UpdateInstaller> program_installer() { return std::make_shared<ProgramInstaller>(); }

}  // namespace zenvaro::updates
