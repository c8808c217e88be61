#pragma once

// The launcher page's files as the program serves them, generated at build
// time from app/ with the service host filled in.

#include <array>
#include <cstddef>
#include <string_view>

#include "config/config.hpp"

namespace zenvaro::policy::embedded {

struct File {
  std::string_view name;  // "index.html"
  std::string_view mime_type;
  std::string_view bytes;
};

inline constexpr std::size_t launcher_file_count = config::launcher_files.size();

extern const std::array<File, launcher_file_count> launcher_files;

// Base64 of the SHA-256 of launcher.js exactly as served.
extern const std::string_view launcher_script_sha256;

}  // namespace zenvaro::policy::embedded
