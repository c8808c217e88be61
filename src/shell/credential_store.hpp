#pragma once

// The desktop's store of secrets, found by the attributes "target" and
// "user". Every call blocks, a read of a locked entry and a write into a
// locked collection until the user answers the unlock prompt; an erase in a
// locked collection fails at once. Called only from the session's keyring
// thread, which nothing else waits for.

#include <optional>
#include <string>

namespace zenvaro::shell {

class CredentialStore {
 public:
  CredentialStore() = default;
  CredentialStore(const CredentialStore&) = delete;
  CredentialStore& operator=(const CredentialStore&) = delete;
  virtual ~CredentialStore() = default;

  // Nothing for a missing or unreadable entry.
  [[nodiscard]] virtual std::optional<std::string> read(const std::string& target, const std::string& user) = 0;
  virtual bool write(const std::string& target, const std::string& user, const std::string& secret) = 0;
  // True when no such entry is left, whether or not there was one.
  virtual bool erase(const std::string& target, const std::string& user) = 0;
};

}  // namespace zenvaro::shell
