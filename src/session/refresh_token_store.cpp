/*
 * Keeps one refresh token, in the credential store or in memory_refresh_slot_. load, store and
 * erase choose the branch by in_memory(), which cannot change after construction, and
 * memory_mutex_ guards only the slot.
 */
#include "session/refresh_token_store.hpp"

#include "config/config.hpp"

namespace zenvaro::session {

const std::string& refresh_token_target() {
  static const std::string target = std::string(refresh_token_user) + "." + std::string(config::app_id);
  return target;
}

std::optional<std::string> RefreshTokenStore::load() {
  std::optional<std::string> token;
  if (in_memory()) {
    const std::lock_guard lock(memory_mutex_);
    token = memory_refresh_slot_;
  } else {
    token = credentials_->read(refresh_token_target(), refresh_token_user);
  }
  // An empty token counts as none on either branch, so a caller that gets a value knows it is not
  // empty.
  if (token && token->empty()) return std::nullopt;
  return token;
}

void RefreshTokenStore::store(const std::string& token) {
  if (in_memory()) {
    const std::lock_guard lock(memory_mutex_);
    memory_refresh_slot_ = token;
    return;
  }
  static_cast<void>(credentials_->write(refresh_token_target(), refresh_token_user, token));
}

bool RefreshTokenStore::erase() {
  if (in_memory()) {
    const std::lock_guard lock(memory_mutex_);
    memory_refresh_slot_.reset();
    return true;
  }
  return credentials_->erase(refresh_token_target(), refresh_token_user);
}

}  // namespace zenvaro::session
