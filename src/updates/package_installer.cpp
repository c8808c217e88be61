/*
 * Asks GIO for the desktop's default application for Debian packages and launches it with the
 * given file. It reports whether the launch worked, not whether the package was installed.
 */
#include "updates/package_installer.hpp"

#include <gio/gio.h>

#include <memory>
#include <string>

namespace zenvaro::updates {
namespace {

constexpr const char* debian_package_type = "application/vnd.debian.binary-package";

// unique_ptr calls its deleter only for a non-null pointer, so a missing handler never reaches
// g_object_unref().
struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};

}  // namespace

std::optional<Failure> open_with_package_installer(const std::filesystem::path& file) {
  const std::unique_ptr<GAppInfo, ObjectUnref> handler(g_app_info_get_default_for_type(debian_package_type, FALSE));
  if (handler == nullptr) return Failure{"no application is associated with the installer"};
  const std::unique_ptr<GFile, ObjectUnref> package(g_file_new_for_path(file.c_str()));
  // A list of one node on the stack needs no freeing; `package` keeps ownership of the file.
  GList files = {package.get(), nullptr, nullptr};
  GError* raw_error = nullptr;
  if (g_app_info_launch(handler.get(), &files, nullptr, &raw_error)) return std::nullopt;
  const std::unique_ptr<GError, ErrorFree> error(raw_error);
  return Failure{std::string("starting the package installer failed: ") + error->message};
}

}  // namespace zenvaro::updates
