#include "session/session.hpp"

#include <utility>
#include <vector>

#include "support/async/run_blocking.hpp"

namespace zenvaro::session {

Session::Session(ServiceClient& client, RefreshTokenStore& store, std::atomic<bool>& signed_in,
                 net::any_io_executor blocking, std::function<Clock::time_point()> now,
                 std::optional<std::string> refresh_token)
    : client_(client), store_(store), signed_in_(signed_in), blocking_(std::move(blocking)), now_(std::move(now)) {
  signed_in_ = refresh_token.has_value();
  slot_.refresh_token = std::move(refresh_token);
}

net::awaitable<ApiResult<std::string>> Session::access_token() {
  async::AsyncMutex::Guard guard = co_await lock_.lock();
  if (slot_.access_token && now_() < slot_.access_expiry) co_return *slot_.access_token;
  if (!slot_.refresh_token) co_return ApiError::signed_out();

  std::vector<std::string> paths = {"/oauth/token", "/v1/oauth/token"};
  url::FormPairs fields = {{"grant_type", "refresh_token"},
                           {"client_id", std::string(oauth_client_id)},
                           {"refresh_token", *slot_.refresh_token}};
  const ApiResult<HttpAnswer> answer = co_await client_.post_form(std::move(paths), std::move(fields));
  ApiResult<TokenPair> pair = token_pair_from(answer);
  if (!pair) {
    // The service refused the refresh token: the session is over, as after
    // a sign-out but without a revocation. Other errors change nothing.
    if (pair.error().kind == ApiError::Kind::SignedOut) {
      co_await delete_refresh_token();
      slot_ = TokenSlot{};
      signed_in_ = false;
    }
    co_return pair.error();
  }
  co_await store_refresh_token(pair->refresh_token);
  slot_.refresh_token = pair->refresh_token;
  slot_.access_token = pair->access_token;
  slot_.access_expiry = token_expiry(now_(), pair->expires_in);
  co_return std::move(pair.value().access_token);
}

net::awaitable<void> Session::install_tokens(TokenPair pair) {
  async::AsyncMutex::Guard guard = co_await lock_.lock();
  co_await store_refresh_token(pair.refresh_token);
  slot_.refresh_token = std::move(pair.refresh_token);
  slot_.access_token = std::move(pair.access_token);
  slot_.access_expiry = token_expiry(now_(), pair.expires_in);
  signed_in_ = true;
}

net::awaitable<void> Session::forget_access_token() {
  async::AsyncMutex::Guard guard = co_await lock_.lock();
  slot_.access_token.reset();
}

net::awaitable<void> Session::sign_out() {
  async::AsyncMutex::Guard guard = co_await lock_.lock();
  slot_.access_token.reset();
  signed_in_ = false;
  co_await delete_refresh_token();
  std::optional<std::string> refresh_token = std::exchange(slot_.refresh_token, std::nullopt);
  guard.unlock();
  if (!refresh_token) co_return;
  std::vector<std::string> paths = {"/oauth/revoke", "/v1/oauth/revoke"};
  url::FormPairs fields = {{"token", std::move(*refresh_token)}, {"client_id", std::string(oauth_client_id)}};
  // Whatever the service answers, the session is already over here.
  static_cast<void>(co_await client_.post_form(std::move(paths), std::move(fields)));
}

net::awaitable<void> Session::store_refresh_token(std::string token) {
  if (store_.in_memory()) {
    store_.store(token);
    co_return;
  }
  RefreshTokenStore* store = &store_;
  auto write = [store, token = std::move(token)] { store->store(token); };
  co_await async::run_blocking(blocking_, std::move(write));
}

net::awaitable<void> Session::delete_refresh_token() {
  if (store_.in_memory()) {
    store_.erase();
    co_return;
  }
  RefreshTokenStore* store = &store_;
  auto erase = [store] { store->erase(); };
  co_await async::run_blocking(blocking_, std::move(erase));
}

}  // namespace zenvaro::session
