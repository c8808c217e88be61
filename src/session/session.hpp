#pragma once

// The desktop session: a refresh token mirrored in the credential store and
// a short-lived access token in memory, behind one asynchronous lock. A
// refresh holds the lock for its whole request, so tasks asking for a token
// at the same time share one refresh instead of spending the refresh token
// twice. `signed_in` is written only while the lock is held.

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "session/api_result.hpp"
#include "session/refresh_token_store.hpp"
#include "session/service_client.hpp"
#include "session/token_pair.hpp"
#include "support/async/async_mutex.hpp"

namespace zenvaro::session {

using Clock = std::chrono::steady_clock;

struct TokenSlot {
  std::optional<std::string> access_token;
  Clock::time_point access_expiry{};  // the access token is used only before this instant
  std::optional<std::string> refresh_token;
};

class Session {
 public:
  // `refresh_token` is what start-up loaded from `store`; `signed_in` is set
  // from it.
  Session(ServiceClient& client, RefreshTokenStore& store, std::atomic<bool>& signed_in,
          net::any_io_executor blocking, std::function<Clock::time_point()> now,
          std::optional<std::string> refresh_token);

  // A valid access token, refreshing it first when needed.
  [[nodiscard]] net::awaitable<ApiResult<std::string>> access_token();
  // Stores the tokens of a new sign-in.
  [[nodiscard]] net::awaitable<void> install_tokens(TokenPair pair);
  // Drops the access token and keeps the refresh token.
  [[nodiscard]] net::awaitable<void> forget_access_token();
  // Ends the session locally, then revokes the refresh token at the service
  // (after the lock is released); reports nothing.
  [[nodiscard]] net::awaitable<void> sign_out();

 private:
  [[nodiscard]] net::awaitable<void> store_refresh_token(std::string token);
  [[nodiscard]] net::awaitable<void> delete_refresh_token();

  ServiceClient& client_;
  RefreshTokenStore& store_;
  std::atomic<bool>& signed_in_;
  net::any_io_executor blocking_;
  std::function<Clock::time_point()> now_;
  async::AsyncMutex lock_;
  TokenSlot slot_;  // only with lock_ held
};

}  // namespace zenvaro::session
