#pragma once

// A downloaded Debian package handed to the desktop's package installer: the
// program that the desktop opens Debian packages with (a software centre, or
// any other handler the user chose), which asks for the administrator's
// consent and installs it.

#include <filesystem>
#include <optional>

#include "updates/outcome.hpp"

namespace zenvaro::updates {

// Starts the desktop's handler of Debian packages with `file`. Nothing when
// it started; otherwise why not.
[[nodiscard]] std::optional<Failure> open_with_package_installer(const std::filesystem::path& file);

}  // namespace zenvaro::updates
