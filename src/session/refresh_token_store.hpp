#pragma once

// Where the refresh token is kept between runs: the desktop's credential
// store, or, in self-check mode, a slot in memory (there is then no
// credential store to read, write or erase). Credential-store calls block,
// may wait on the keyring's unlock prompt and run on the session's keyring
// thread; their failures are silent.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "shell/credential_store.hpp"

namespace zenvaro::session {

// The credential-store entry: "oauth-refresh-token." + the application id.
[[nodiscard]] const std::string& refresh_token_target();
inline constexpr char refresh_token_user[] = "oauth-refresh-token";

class RefreshTokenStore {
 public:
  // Without a credential store (self-check mode) the token is kept in memory.
  explicit RefreshTokenStore(std::shared_ptr<shell::CredentialStore> credentials)
      : credentials_(std::move(credentials)) {}

  [[nodiscard]] bool in_memory() const { return credentials_ == nullptr; }
  // The credential store, shared with a keyring thread that may outlive
  // this store at the end (see keyring_thread.hpp).
  [[nodiscard]] const std::shared_ptr<shell::CredentialStore>& credentials() const { return credentials_; }

  // Blocking. Nothing for a missing, unreadable or empty entry.
  [[nodiscard]] std::optional<std::string> load();
  // Blocking; a failure is ignored.
  void store(const std::string& token);
  // Blocking; true when no entry is left, "not found" included.
  bool erase();

 private:
  const std::shared_ptr<shell::CredentialStore> credentials_;
  std::mutex memory_mutex_;
  std::optional<std::string> memory_refresh_slot_;
};

}  // namespace zenvaro::session
