#pragma once

// The credential store: generic secrets in the Secret Service, found by the
// attributes "target" and "user". Every call blocks; worker threads only.

#include <optional>
#include <string>

namespace zenvaro::shell::gtk {

[[nodiscard]] std::optional<std::string> read_secret(const std::string& target, const std::string& user);
bool write_secret(const std::string& target, const std::string& user, const std::string& secret);
// True when no such secret is left, whether or not there was one.
bool delete_secret(const std::string& target, const std::string& user);

}  // namespace zenvaro::shell::gtk
