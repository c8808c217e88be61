#pragma once

// The one thread on which the refresh-token store is called. A call may wait
// on the keyring's unlock prompt for as long as the user leaves it up, so
// these calls never run on the runtime's threads and nothing waits for them:
// a read answers through its callback, and a write or an erase is the state
// the keyring should reach, the latest replacing one not yet begun. An erase
// that fails (a locked collection refuses it without a prompt) is tried
// again every `erase_retry` until it works or a newer change replaces it.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "session/refresh_token_store.hpp"

namespace zenvaro::session {

inline constexpr auto keyring_erase_retry = std::chrono::seconds(5);

class KeyringThread {
 public:
  using ReadDone = std::function<void(std::optional<std::string> refresh_token)>;

  explicit KeyringThread(RefreshTokenStore& store, std::chrono::milliseconds erase_retry = keyring_erase_retry);
  // Carries out what was asked before (an erase still failing is given up),
  // then joins.
  ~KeyringThread();
  KeyringThread(const KeyringThread&) = delete;
  KeyringThread& operator=(const KeyringThread&) = delete;

  // `done` runs on the keyring thread with what the store holds once the
  // write or erase asked before, if any, has been carried out.
  void read(ReadDone done);
  void write(std::string refresh_token);
  void erase();

 private:
  // A token to write, or nothing to erase.
  using Change = std::optional<std::string>;

  void serve();
  void ask(Change change);

  RefreshTokenStore& store_;
  const std::chrono::milliseconds erase_retry_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<ReadDone> reads_;                           // with mutex_
  std::optional<Change> change_;                          // with mutex_: not yet carried out
  std::optional<std::chrono::steady_clock::time_point> retry_at_;  // with mutex_: a failed erase waits
  bool stopping_ = false;                                 // with mutex_
  std::thread thread_;
};

}  // namespace zenvaro::session
