#include "session/session.hpp"

#include <utility>

#include <boost/asio/post.hpp>

#include "support/async/run_blocking.hpp"

namespace zenvaro::session {

namespace {

std::vector<std::string> token_paths() { return {"/oauth/token", "/v1/oauth/token"}; }
std::vector<std::string> revoke_paths() { return {"/oauth/revoke", "/v1/oauth/revoke"}; }

}  // namespace

Session::Session(ServiceClient& client, RefreshTokenStore& store, net::any_io_executor blocking,
                 std::function<Clock::time_point()> now)
    : client_(client), store_(store), blocking_(std::move(blocking)), now_(std::move(now)) {}

Session::Session(ServiceClient& client, RefreshTokenStore& store, net::any_io_executor blocking,
                 std::function<Clock::time_point()> now, std::optional<std::string> refresh_token)
    : Session(client, store, std::move(blocking), std::move(now)) {
  take_loaded(std::move(refresh_token));
}

void Session::load() {
  net::post(blocking_, [this] { take_loaded(store_.load()); });
}

void Session::take_loaded(std::optional<std::string> refresh_token) {
  std::vector<std::function<void(bool)>> handlers;
  bool signed_in = false;
  {
    const std::lock_guard lock(slot_mutex_);
    signed_in = refresh_token.has_value();
    slot_.refresh_token = std::move(refresh_token);
    signed_in_ = signed_in;
    token_known_ = true;
    handlers = std::move(loaded_handlers_);
  }
  loaded_.fire();
  for (auto& handler : handlers) handler(signed_in);
}

void Session::when_loaded(std::function<void(bool signed_in)> done) {
  {
    const std::lock_guard lock(slot_mutex_);
    if (!token_known_) {
      loaded_handlers_.push_back(std::move(done));
      return;
    }
  }
  done(signed_in_.load());
}

Session::Epoch Session::epoch() const {
  const std::lock_guard lock(slot_mutex_);
  return epoch_;
}

net::awaitable<ApiResult<std::string>> Session::access_token() {
  co_await loaded_.wait();
  async::AsyncMutex::Guard guard = co_await refresh_lock_.lock();
  std::string refresh_token;
  Epoch begun = 0;
  {
    const std::lock_guard lock(slot_mutex_);
    if (slot_.access_token && now_() < slot_.access_expiry) co_return *slot_.access_token;
    if (!slot_.refresh_token) co_return ApiError::signed_out();
    refresh_token = *slot_.refresh_token;
    begun = epoch_;
  }

  url::FormPairs fields = {{"grant_type", "refresh_token"}, client_id_field(), {"refresh_token", refresh_token}};
  const ApiResult<HttpAnswer> answer = co_await client_.post_form(token_paths(), std::move(fields));
  ApiResult<TokenPair> pair = token_pair_from(answer);

  bool superseded = false;
  bool refused = false;
  {
    const std::lock_guard lock(slot_mutex_);
    if (epoch_ != begun) {
      superseded = true;
    } else if (!pair) {
      // The service refused the refresh token: the session is over, as
      // after a sign-out but without a revocation. Other errors change
      // nothing.
      if (pair.error().kind == ApiError::Kind::SignedOut) {
        refused = true;
        slot_ = TokenSlot{};
        ++epoch_;
        signed_in_ = false;
      }
    } else {
      slot_.refresh_token = pair->refresh_token;
      slot_.access_token = pair->access_token;
      slot_.access_expiry = token_expiry(now_(), pair->expires_in);
    }
  }
  if (superseded) {
    // The user signed out while this refresh was on its way; a token the
    // service rotated meanwhile is live there and is revoked too.
    if (pair) co_await revoke(std::move(pair->refresh_token));
    co_return ApiError::signed_out();
  }
  if (refused) co_await delete_refresh_token();
  if (!pair) co_return pair.error();
  co_await store_refresh_token(pair->refresh_token, begun);
  co_return std::move(pair.value().access_token);
}

net::awaitable<ApiResult<TokenPair>> Session::exchange_code(std::string code, std::string redirect_uri,
                                                            std::string verifier) {
  url::FormPairs fields = {{"grant_type", "authorization_code"},
                           client_id_field(),
                           {"code", std::move(code)},
                           {"redirect_uri", std::move(redirect_uri)},
                           {"code_verifier", std::move(verifier)}};
  const ApiResult<HttpAnswer> answer = co_await client_.post_form(token_paths(), std::move(fields));
  co_return token_pair_from(answer);
}

net::awaitable<bool> Session::install_tokens(TokenPair pair, std::optional<Epoch> begun) {
  co_await loaded_.wait();
  async::AsyncMutex::Guard guard = co_await refresh_lock_.lock();
  Epoch epoch = 0;
  bool superseded = false;
  {
    const std::lock_guard lock(slot_mutex_);
    superseded = begun && *begun != epoch_;
    if (!superseded) {
      slot_.refresh_token = pair.refresh_token;
      slot_.access_token = std::move(pair.access_token);
      slot_.access_expiry = token_expiry(now_(), pair.expires_in);
      signed_in_ = true;
      epoch = epoch_;
    }
  }
  if (superseded) {
    co_await revoke(std::move(pair.refresh_token));
    co_return false;
  }
  co_await store_refresh_token(std::move(pair.refresh_token), epoch);
  co_return true;
}

net::awaitable<void> Session::forget_access_token() {
  const std::lock_guard lock(slot_mutex_);
  slot_.access_token.reset();
  co_return;
}

net::awaitable<void> Session::sign_out() {
  co_await loaded_.wait();
  std::optional<std::string> refresh_token;
  {
    const std::lock_guard lock(slot_mutex_);
    refresh_token = std::exchange(slot_.refresh_token, std::nullopt);
    slot_.access_token.reset();
    ++epoch_;
    signed_in_ = false;
  }
  co_await delete_refresh_token();
  // Whatever the service answers, the session is already over here.
  if (refresh_token) co_await revoke(std::move(*refresh_token));
}

net::awaitable<void> Session::revoke(std::string refresh_token) {
  url::FormPairs fields = {{"token", std::move(refresh_token)}, client_id_field()};
  static_cast<void>(co_await client_.post_form(revoke_paths(), std::move(fields)));
}

net::awaitable<void> Session::store_refresh_token(std::string token, Epoch epoch) {
  auto write = [this, token = std::move(token), epoch] {
    const std::lock_guard store_lock(store_mutex_);
    {
      const std::lock_guard lock(slot_mutex_);
      if (epoch != epoch_) return;
    }
    store_.store(token);
  };
  if (store_.in_memory()) {
    write();
    co_return;
  }
  co_await async::run_blocking(blocking_, std::move(write));
}

net::awaitable<void> Session::delete_refresh_token() {
  auto erase = [this] {
    const std::lock_guard store_lock(store_mutex_);
    store_.erase();
  };
  if (store_.in_memory()) {
    erase();
    co_return;
  }
  co_await async::run_blocking(blocking_, std::move(erase));
}

}  // namespace zenvaro::session
