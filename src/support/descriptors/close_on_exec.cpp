/*
 * Finds the process's descriptors by listing /proc/self/fd, and marks as close-on-exec those
 * missing from an earlier listing.
 */
#include "support/descriptors/close_on_exec.hpp"

#include <dirent.h>
#include <fcntl.h>

#include <cstdlib>

namespace zenvaro::descriptors {

std::set<int> open_descriptors() {
  std::set<int> open;
  DIR* listing = ::opendir("/proc/self/fd");
  if (listing == nullptr) return open;
  const int own = ::dirfd(listing);
  while (const dirent* entry = ::readdir(listing)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    // Entries such as "." and ".." yield no number. The listing's own descriptor is left out
    // because it closes before the set is returned.
    if (end != entry->d_name && *end == '\0' && fd != own) open.insert(static_cast<int>(fd));
  }
  ::closedir(listing);
  return open;
}

void close_on_exec_since(const std::set<int>& before) {
  for (const int fd : open_descriptors()) {
    if (before.contains(fd)) continue;
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0 && (flags & FD_CLOEXEC) == 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  }
}

}  // namespace zenvaro::descriptors
