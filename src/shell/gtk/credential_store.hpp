#pragma once

// The credential store: generic secrets in the Secret Service, found by the
// attributes "target" and "user". Every call blocks, a read of a locked item
// and a write into a locked collection until the user answers the unlock
// prompt; a delete in a locked collection fails at once. Call them from a
// thread that nothing else waits for.

#include <optional>
#include <string>

namespace zenvaro::shell::gtk {

[[nodiscard]] std::optional<std::string> read_secret(const std::string& target, const std::string& user);
bool write_secret(const std::string& target, const std::string& user, const std::string& secret);
// True when no such secret is left, whether or not there was one.
bool delete_secret(const std::string& target, const std::string& user);

}  // namespace zenvaro::shell::gtk
