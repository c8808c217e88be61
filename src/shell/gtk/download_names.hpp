#pragma once

// Names for files the web view saves: what the server suggests, made safe to
// use as one file name, and never the name of a file already there.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace zenvaro::shell::gtk {

// The suggested name as a single plain file name: only its last path
// component, control characters dropped, a leading dot replaced so the file
// is not hidden; "download" when nothing usable is left.
[[nodiscard]] std::string download_file_name(std::string_view suggested);

// `name` in `folder`, or the first of "stem (1).ext", "stem (2).ext", ... for
// which `exists` is false.
[[nodiscard]] std::filesystem::path unused_path(const std::filesystem::path& folder, const std::string& name,
                                                const std::function<bool(const std::filesystem::path&)>& exists);

}  // namespace zenvaro::shell::gtk
