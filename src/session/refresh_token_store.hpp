#pragma once

// Where the refresh token is kept between runs: the desktop's credential
// store, or, in self-check mode, a slot in memory (the credential store is
// then never read, written or deleted). Credential-store calls block, may
// wait on the keyring's unlock prompt and run on the session's keyring
// thread; their failures are silent.

#include <mutex>
#include <optional>
#include <string>

#include "shell/shell.hpp"

namespace zenvaro::session {

// The credential-store entry: "oauth-refresh-token." + the application id.
[[nodiscard]] const std::string& refresh_token_target();
inline constexpr char refresh_token_user[] = "oauth-refresh-token";

class RefreshTokenStore {
 public:
  RefreshTokenStore(shell::Shell& shell, bool in_memory) : shell_(shell), in_memory_(in_memory) {}

  [[nodiscard]] bool in_memory() const { return in_memory_; }
  // Where the credential store is.
  [[nodiscard]] shell::Shell& shell() const { return shell_; }

  // Blocking. Nothing for a missing, unreadable or empty entry.
  [[nodiscard]] std::optional<std::string> load();
  // Blocking; a failure is ignored.
  void store(const std::string& token);
  // Blocking; true when no entry is left, "not found" included.
  bool erase();

 private:
  shell::Shell& shell_;
  const bool in_memory_;
  std::mutex memory_mutex_;
  std::optional<std::string> memory_refresh_slot_;
};

}  // namespace zenvaro::session
