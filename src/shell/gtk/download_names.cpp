/*
 * Reduces a suggested download name to one path component, then tries numbered variants until the
 * caller's check calls one free.
 */
#include "shell/gtk/download_names.hpp"

namespace zenvaro::shell::gtk {

std::string download_file_name(std::string_view suggested) {
  // Either separator counts on any platform: "C:\x\a.pdf" gives "a.pdf", and "dir/" leaves
  // nothing, which ends in the fallback name below.
  if (const auto slash = suggested.find_last_of("/\\"); slash != std::string_view::npos) {
    suggested.remove_prefix(slash + 1);
  }
  std::string name;
  for (const char c : suggested) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) {
      name.push_back(c);
    }
  }
  if (name.empty() || name == "." || name == "..") {
    return "download";
  }
  if (name.front() == '.') {
    name.front() = '_';
  }
  return name;
}

std::filesystem::path unused_path(const std::filesystem::path& folder, const std::string& name,
                                  const std::function<bool(const std::filesystem::path&)>& exists) {
  std::filesystem::path candidate = folder / name;
  // "archive.tar.gz" numbers as "archive.tar (1).gz", as browsers do.
  const auto dot = name.rfind('.');
  // A dot at position 0 starts no extension, so ".a" would number as ".a (1)" and not as " (1).a".
  const bool has_extension = dot != std::string::npos && dot > 0;
  const std::string stem = has_extension ? name.substr(0, dot) : name;
  const std::string extension = has_extension ? name.substr(dot) : std::string();
  for (int number = 1; exists(candidate); ++number) {
    candidate = folder / (stem + " (" + std::to_string(number) + ")" + extension);
  }
  return candidate;
}

}  // namespace zenvaro::shell::gtk
