#pragma once

// A credential store for tests that keeps its entries in memory and behaves
// as the Secret Service does around a locked collection. The test keeps the
// store; the code under test owns a handle to it.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "shell/credential_store.hpp"

namespace zenvaro::shell::testing {

class RecordingCredentialStore final : public CredentialStore {
 public:
  using Credentials = std::map<std::pair<std::string, std::string>, std::string>;

  // A store that forwards to this one, for the code under test to own;
  // this one must outlive it.
  [[nodiscard]] std::unique_ptr<CredentialStore> handle();

  std::optional<std::string> read(const std::string& target, const std::string& user) override;
  bool write(const std::string& target, const std::string& user, const std::string& secret) override;
  bool erase(const std::string& target, const std::string& user) override;

  // The keyring's collection is locked: a read of an entry that exists and
  // every write wait on an unlock prompt until the test answers it, and an
  // erase fails at once.
  void lock_keyring();
  // The collection is unlocked elsewhere, without a prompt.
  void unlock_keyring();
  // True once a call waits on the unlock prompt, within `limit`.
  bool await_keyring_prompt(std::chrono::milliseconds limit = std::chrono::seconds(5));
  void answer_keyring_prompt(bool unlock);
  // True once `holds` is true of the credentials, within `limit`.
  bool await_credentials(const std::function<bool(const Credentials&)>& holds,
                         std::chrono::milliseconds limit = std::chrono::seconds(5));

  // Changed by the calls above (a session's keyring thread): read it
  // directly only while nothing may call them, else through
  // await_credentials().
  Credentials credentials;

 private:
  // With mutex_: whether the call may go on (the prompt, if any, was
  // answered with an unlock).
  bool pass_prompt(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable changed_;
  bool locked_ = false;                // with mutex_
  bool prompt_up_ = false;             // with mutex_
  std::optional<bool> prompt_answer_;  // with mutex_
};

}  // namespace zenvaro::shell::testing
