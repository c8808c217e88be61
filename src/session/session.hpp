#pragma once

// The desktop session: a refresh token mirrored in the credential store and
// a short-lived access token in memory. The session reads its stored token
// itself, owns the signed-in state and sends every request to the service's
// token and revocation endpoints.
//
// Refreshes take an asynchronous lock for their whole request, so tasks
// asking for a token at the same time share one refresh instead of spending
// the refresh token twice. A sign-out never waits for that lock: it ends the
// session at once, and a refresh or sign-in that finishes afterwards is
// discarded (its new refresh token revoked, never stored).
//
// The keyring is never waited for: it may sit behind an unlock prompt for as
// long as the user leaves it up. Writes and erases go to the keyring thread
// and the session goes on in memory at once; a sign-in or a sign-out that
// comes before the stored token has been read decides, and the late read is
// discarded.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "session/api_result.hpp"
#include "session/keyring_thread.hpp"
#include "session/refresh_token_store.hpp"
#include "session/service_client.hpp"
#include "session/token_pair.hpp"
#include "support/async/async_mutex.hpp"
#include "support/async/one_shot.hpp"

namespace zenvaro::session {

using Clock = std::chrono::steady_clock;

struct TokenSlot {
  std::optional<std::string> access_token;
  Clock::time_point access_expiry{};  // the access token is used only before this instant
  std::optional<std::string> refresh_token;
};

class Session {
 public:
  // Counts sign-outs: work that began under one epoch stores nothing once
  // the user has signed out since.
  using Epoch = std::uint64_t;

  // A session whose stored token is read by load().
  Session(ServiceClient& client, RefreshTokenStore& store, std::function<Clock::time_point()> now,
          std::chrono::milliseconds erase_retry = keyring_erase_retry);
  // A session that starts with `refresh_token` as if it had been loaded.
  Session(ServiceClient& client, RefreshTokenStore& store, std::function<Clock::time_point()> now,
          std::optional<std::string> refresh_token, std::chrono::milliseconds erase_retry = keyring_erase_retry);

  // Starts reading the stored refresh token on the keyring thread. A refresh
  // waits for it; a sign-in or a sign-out does not.
  void load();
  // Runs `done` with the signed-in state once it is known (the stored token
  // read, or a sign-in or sign-out before that): at once when it is, else on
  // the thread that learnt it.
  void when_loaded(std::function<void(bool signed_in)> done);
  // Registers `changed`, called once for every change of the signed-in
  // state, in order: the state known after load() (or a sign-in or sign-out
  // before it), a sign-in installed, a sign-out, a refresh the service
  // refused. Called on a thread that made a change, outside the slot's
  // lock; `changed` must not change the session itself. Subscribe before
  // load(), from one thread.
  void subscribe(std::function<void(bool signed_in)> changed);
  // Runs `done` with what the store holds once the changes the session
  // asked of it so far have been carried out: on the keyring thread, or at
  // once in self-check mode.
  void read_stored(KeyringThread::ReadDone done);

  // Ends the keyring thread (see KeyringThread::stop()): no change is
  // announced by it afterwards. The session goes on in memory.
  void stop();

  // True while the session holds a refresh token.
  [[nodiscard]] bool signed_in() const { return signed_in_.load(); }
  [[nodiscard]] Epoch epoch() const;

  // A valid access token, refreshing it first when needed.
  [[nodiscard]] net::awaitable<ApiResult<std::string>> access_token();
  // The token endpoint's answer to an authorization code.
  [[nodiscard]] net::awaitable<ApiResult<TokenPair>> exchange_code(std::string code, std::string redirect_uri,
                                                                   std::string verifier);
  // Takes the tokens of a new sign-in and starts storing them, unless the
  // user signed out since `begun` (when given): the tokens are then revoked
  // and false comes back.
  [[nodiscard]] net::awaitable<bool> install_tokens(TokenPair pair, std::optional<Epoch> begun = std::nullopt);
  // Drops the access token and keeps the refresh token.
  [[nodiscard]] net::awaitable<void> forget_access_token();
  // Ends the session at once and starts erasing the stored token, then
  // revokes the refresh token at the service; reports nothing.
  [[nodiscard]] net::awaitable<void> sign_out();

 private:
  using LoadedHandlers = std::vector<std::function<void(bool)>>;

  // With slot_mutex_: the signed-in state is now `signed_in`; queued for
  // announce_changes() unless it was known to be that already.
  void note_change(bool was_known, bool was_signed_in, bool signed_in);
  // Hands the queued changes to the subscribers, oldest first.
  void announce_changes();

  void take_loaded(std::optional<std::string> refresh_token);
  // With slot_mutex_: the signed-in state is known from now on. The
  // handlers that waited for it come back for announce_known().
  [[nodiscard]] LoadedHandlers mark_known();
  void announce_known(const LoadedHandlers& handlers, bool signed_in);
  // With slot_mutex_, so that a change never lands after a later one.
  void store_refresh_token(std::string token);
  void delete_refresh_token();
  [[nodiscard]] net::awaitable<void> revoke(std::string refresh_token);

  ServiceClient& client_;
  RefreshTokenStore& store_;
  std::function<Clock::time_point()> now_;
  std::atomic<bool> signed_in_{false};
  async::OneShot<> loaded_;
  async::AsyncMutex refresh_lock_;
  mutable std::mutex slot_mutex_;
  TokenSlot slot_;                  // with slot_mutex_
  Epoch epoch_ = 0;                 // with slot_mutex_
  bool token_known_ = false;        // with slot_mutex_
  LoadedHandlers loaded_handlers_;  // with slot_mutex_
  std::vector<bool> changes_;       // with slot_mutex_: not yet announced
  std::vector<std::function<void(bool)>> subscribers_;
  // Held while the subscribers are called, so that changes made on two
  // threads reach them in the order they were made.
  std::mutex announce_mutex_;
  // Last: its thread calls back into the members above until it is joined.
  // None in self-check mode, whose store never blocks.
  std::optional<KeyringThread> keyring_;
};

}  // namespace zenvaro::session
