/*
 * Holds the session's tokens in slot_ and renews, installs and drops them. A change of the
 * signed-in state is made under slot_mutex_ together with its queued notice and any store write or
 * erase; subscribers and handlers are called after unlocking. refresh_lock_ keeps a refresh and
 * the installing of new tokens from interleaving, while epoch_ lets a sign-out overtake both.
 * refresh_lock_ and announce_mutex_ are each taken before slot_mutex_, and code holding
 * slot_mutex_ must not wait for either.
 */
#include "session/session.hpp"

#include <utility>

namespace zenvaro::session {

namespace {

std::vector<std::string> token_paths() { return {"/oauth/token", "/v1/oauth/token"}; }
std::vector<std::string> revoke_paths() { return {"/oauth/revoke", "/v1/oauth/revoke"}; }

}  // namespace

Session::Session(ServiceClient& client, RefreshTokenStore& store, std::function<Clock::time_point()> now,
                 std::chrono::milliseconds erase_retry)
    : client_(client), store_(store), now_(std::move(now)) {
  if (!store_.in_memory()) keyring_.emplace(store_, erase_retry);
}

// The state counts as known from here on, so the result of a later load() would be dropped.
Session::Session(ServiceClient& client, RefreshTokenStore& store, std::function<Clock::time_point()> now,
                 std::optional<std::string> refresh_token, std::chrono::milliseconds erase_retry)
    : Session(client, store, std::move(now), erase_retry) {
  take_loaded(std::move(refresh_token));
}

void Session::load() {
  if (!keyring_) {
    take_loaded(store_.load());
    return;
  }
  keyring_->read([this](std::optional<std::string> refresh_token) { take_loaded(std::move(refresh_token)); });
}

void Session::stop() {
  if (keyring_) keyring_->stop();
}

void Session::read_stored(KeyringThread::ReadDone done) {
  if (!keyring_) {
    done(store_.load());
    return;
  }
  keyring_->read(std::move(done));
}

void Session::take_loaded(std::optional<std::string> refresh_token) {
  LoadedHandlers handlers;
  bool signed_in = false;
  {
    const std::lock_guard lock(slot_mutex_);
    // A sign-in or a sign-out came first and decided: the read is late.
    if (token_known_) return;
    signed_in = refresh_token.has_value();
    slot_.refresh_token = std::move(refresh_token);
    // signed_in_ follows the presence of slot_.refresh_token and changes under the same lock;
    // being atomic, it can be read by signed_in() without that lock.
    signed_in_ = signed_in;
    note_change(false, false, signed_in);
    handlers = mark_known();
  }
  announce_changes();
  announce_known(handlers, signed_in);
}

// The first known state is queued even when it is "signed out", since was_known is false. A
// sign-in on top of a sign-in (true, true, true) is not queued.
void Session::note_change(bool was_known, bool was_signed_in, bool signed_in) {
  if (was_known && was_signed_in == signed_in) return;
  changes_.push_back(signed_in);
}

// slot_mutex_ is held only to take one change out, so a subscriber may call epoch(). A thread may
// deliver a change another one queued, or find its own already delivered. A subscriber that led
// back here would block on announce_mutex_.
void Session::announce_changes() {
  const std::lock_guard announcing(announce_mutex_);
  for (;;) {
    bool signed_in = false;
    {
      const std::lock_guard lock(slot_mutex_);
      if (changes_.empty()) return;
      signed_in = changes_.front();
      changes_.erase(changes_.begin());
    }
    for (const auto& changed : subscribers_) changed(signed_in);
  }
}

void Session::subscribe(std::function<void(bool signed_in)> changed) { subscribers_.push_back(std::move(changed)); }

// The list is handed out only by the call that sets the flag, so each waiting handler runs once;
// later calls get an empty list.
Session::LoadedHandlers Session::mark_known() {
  if (token_known_) return {};
  token_known_ = true;
  return std::move(loaded_handlers_);
}

void Session::announce_known(const LoadedHandlers& handlers, bool signed_in) {
  loaded_.fire();
  for (const auto& handler : handlers) handler(signed_in);
}

void Session::when_loaded(std::function<void(bool signed_in)> done) {
  {
    // The test and the push share one hold of the lock. Otherwise mark_known could empty the list
    // in between, and the handler would never be called.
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
  // Tasks queue here. The first one refreshes, and those behind it find its token in the slot and
  // return without a request of their own.
  async::AsyncMutex::Guard guard = co_await refresh_lock_.lock();
  std::string refresh_token;
  Epoch begun = 0;
  {
    // The refresh token and the epoch are copied in one hold, so they belong together; slot_mutex_
    // is then free during the request.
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
  {
    const std::lock_guard lock(slot_mutex_);
    // sign_out does not take refresh_lock_, so it can run during the request. If begun was 4 and a
    // sign-out made the epoch 5, the new pair is not stored.
    if (epoch_ != begun) {
      superseded = true;
    } else if (!pair) {
      // The service refused the refresh token: the session is over, as
      // after a sign-out but without a revocation. Other errors change
      // nothing.
      if (pair.error().kind == ApiError::Kind::SignedOut) {
        slot_ = TokenSlot{};
        ++epoch_;
        note_change(true, signed_in_.exchange(false), false);
        delete_refresh_token();
      }
    } else {
      slot_.refresh_token = pair->refresh_token;
      slot_.access_token = pair->access_token;
      slot_.access_expiry = token_expiry(now_(), pair->expires_in);
      store_refresh_token(pair->refresh_token);
    }
  }
  announce_changes();
  if (superseded) {
    // The user signed out while this refresh was on its way; a token the
    // service rotated meanwhile is live there and is revoked too.
    if (pair) co_await revoke(std::move(pair->refresh_token));
    co_return ApiError::signed_out();
  }
  if (!pair) co_return pair.error();
  co_return std::move(pair.value().access_token);
}

// Leaves the session unchanged. For a sign-out during the exchange to count, the caller reads
// epoch() beforehand and passes it to install_tokens with the pair.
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
  // Waits for a refresh in flight. Installing does not change epoch_, so that refresh would
  // otherwise put its own pair over the new one.
  async::AsyncMutex::Guard guard = co_await refresh_lock_.lock();
  bool superseded = false;
  LoadedHandlers handlers;
  {
    const std::lock_guard lock(slot_mutex_);
    superseded = begun && *begun != epoch_;
    if (!superseded) {
      slot_.refresh_token = pair.refresh_token;
      slot_.access_token = std::move(pair.access_token);
      slot_.access_expiry = token_expiry(now_(), pair.expires_in);
      note_change(token_known_, signed_in_.exchange(true), true);
      handlers = mark_known();
      store_refresh_token(std::move(pair.refresh_token));
    }
  }
  if (superseded) {
    // The superseded case skipped the moves above, so the refresh token is still intact here.
    co_await revoke(std::move(pair.refresh_token));
    co_return false;
  }
  announce_changes();
  announce_known(handlers, true);
  co_return true;
}

// The next access_token() call refreshes unless a refresh already in flight has put its own token
// in the slot by then.
net::awaitable<void> Session::forget_access_token() {
  const std::lock_guard lock(slot_mutex_);
  slot_.access_token.reset();
  co_return;
}

net::awaitable<void> Session::sign_out() {
  std::optional<std::string> refresh_token;
  LoadedHandlers handlers;
  {
    const std::lock_guard lock(slot_mutex_);
    // Taking the token out means that a second sign-out finds none and sends no revocation.
    refresh_token = std::exchange(slot_.refresh_token, std::nullopt);
    slot_.access_token.reset();
    ++epoch_;
    note_change(token_known_, signed_in_.exchange(false), false);
    handlers = mark_known();
    // Erases even when the slot held no token, because the stored one may not have been read yet.
    delete_refresh_token();
  }
  announce_changes();
  announce_known(handlers, false);
  // Whatever the service answers, the session is already over here.
  if (refresh_token) co_await revoke(std::move(*refresh_token));
}

// The outcome is dropped: the callers have already discarded this token and decide nothing by the
// answer.
net::awaitable<void> Session::revoke(std::string refresh_token) {
  url::FormPairs fields = {{"token", std::move(refresh_token)}, client_id_field()};
  static_cast<void>(co_await client_.post_form(revoke_paths(), std::move(fields)));
}

// Callers hold slot_mutex_, so the keyring branch must only hand the token over and not wait for
// the write.
void Session::store_refresh_token(std::string token) {
  if (keyring_) {
    keyring_->write(std::move(token));
  } else {
    store_.store(token);
  }
}

void Session::delete_refresh_token() {
  if (keyring_) {
    keyring_->erase();
  } else {
    static_cast<void>(store_.erase());
  }
}

}  // namespace zenvaro::session
