#pragma once

// The one thread on which the refresh-token store is called. A call may wait
// on the keyring's unlock prompt for as long as the user leaves it up, so
// these calls never run on the runtime's threads and nothing waits for them:
// a read answers through its callback, and a write or an erase is the state
// the keyring should reach, the latest replacing one not yet begun. An erase
// that fails (a locked collection refuses it without a prompt) is tried
// again every `erase_retry` until it works or a newer change replaces it.
//
// At the end the thread carries out what was asked before, within
// `exit_limit`; a thread still in a call then (an unlock prompt that is up)
// is let go. It owns what it uses (its state, and a store of its own over
// the credential store it shares), calls no callback once let go, and ends
// when its call returns or with the process.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "session/refresh_token_store.hpp"

namespace zenvaro::session {

inline constexpr auto keyring_erase_retry = std::chrono::seconds(5);
// A write or an erase against an open keyring is one D-Bus round trip of a
// few milliseconds: this lets the last change of a session reach the keyring
// and keeps quitting well within its two seconds when a prompt is up.
inline constexpr auto keyring_exit_limit = std::chrono::milliseconds(500);

class KeyringThread {
 public:
  using ReadDone = std::function<void(std::optional<std::string> refresh_token)>;

  explicit KeyringThread(RefreshTokenStore& store, std::chrono::milliseconds erase_retry = keyring_erase_retry,
                         std::chrono::milliseconds exit_limit = keyring_exit_limit);
  // stop().
  ~KeyringThread();
  KeyringThread(const KeyringThread&) = delete;
  KeyringThread& operator=(const KeyringThread&) = delete;

  // `done` runs on the keyring thread with what the store holds once the
  // write or erase asked before, if any, has been carried out.
  void read(ReadDone done);
  void write(std::string refresh_token);
  void erase();

  // Carries out what was asked before (an erase still failing is given up)
  // and joins, or lets the thread go after the exit limit. No callback runs
  // once it has returned. Calling it again changes nothing.
  void stop();

 private:
  // A token to write, or nothing to erase.
  using Change = std::optional<std::string>;

  struct Shared {
    Shared(std::shared_ptr<shell::CredentialStore> credentials, std::chrono::milliseconds erase_retry)
        : store(std::move(credentials)), erase_retry(erase_retry) {}

    RefreshTokenStore store;
    const std::chrono::milliseconds erase_retry;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable ended_signal;
    std::vector<ReadDone> reads;                                    // with mutex
    std::optional<Change> change;                                   // with mutex: not yet carried out
    std::optional<std::chrono::steady_clock::time_point> retry_at;  // with mutex: a failed erase waits
    bool stopping = false;                                          // with mutex
    bool let_go = false;                                            // with mutex
    bool ended = false;                                             // with mutex
    // Held while read callbacks run, so stop() can wait for them.
    std::mutex calling;
  };

  static void serve(const std::shared_ptr<Shared>& shared);
  static void serve_until_stopped(Shared& shared);
  void ask(Change change);

  const std::chrono::milliseconds exit_limit_;
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace zenvaro::session
