/*
 * Keeps credentials in memory and imitates a keyring that can be locked. One mutex guards the
 * entries and the prompt state, and one condition variable announces changes to both. A read or
 * write that meets a locked keyring blocks its thread, so another thread has to wait for the
 * prompt and answer it, or unlock the keyring.
 */
#include "shell/testing/recording_credential_store.hpp"

namespace zenvaro::shell::testing {
namespace {

class Handle final : public CredentialStore {
 public:
  // Holds only a reference: handles share one set of entries, and the store must outlive them.
  explicit Handle(CredentialStore& store) : store_(store) {}

  std::optional<std::string> read(const std::string& target, const std::string& user) override {
    return store_.read(target, user);
  }
  bool write(const std::string& target, const std::string& user, const std::string& secret) override {
    return store_.write(target, user, secret);
  }
  bool erase(const std::string& target, const std::string& user) override { return store_.erase(target, user); }

 private:
  CredentialStore& store_;
};

}  // namespace

std::unique_ptr<CredentialStore> RecordingCredentialStore::handle() { return std::make_unique<Handle>(*this); }

std::optional<std::string> RecordingCredentialStore::read(const std::string& target, const std::string& user) {
  std::unique_lock lock(mutex_);
  // Nothing to unlock for an entry that is not there.
  if (!credentials.contains({target, user}) || !pass_prompt(lock)) return std::nullopt;
  return credentials.at({target, user});
}

bool RecordingCredentialStore::write(const std::string& target, const std::string& user, const std::string& secret) {
  std::unique_lock lock(mutex_);
  if (!pass_prompt(lock)) return false;
  credentials[{target, user}] = secret;
  changed_.notify_all();
  return true;
}

bool RecordingCredentialStore::erase(const std::string& target, const std::string& user) {
  const std::lock_guard lock(mutex_);
  // Unlike read and write, erase raises no prompt and fails at once. On an open keyring, erasing
  // an absent entry still answers true.
  if (locked_) return false;
  credentials.erase({target, user});
  changed_.notify_all();
  return true;
}

bool RecordingCredentialStore::pass_prompt(std::unique_lock<std::mutex>& lock) {
  if (!locked_) return true;
  prompt_up_ = true;
  // Discards an answer given before this prompt was up, so it cannot settle the new one.
  prompt_answer_.reset();
  changed_.notify_all();
  // Waiting releases the caller's lock; otherwise no other thread could deliver the answer.
  changed_.wait(lock, [this] { return prompt_answer_.has_value() || !locked_; });
  prompt_up_ = false;
  if (prompt_answer_ == true) locked_ = false;
  prompt_answer_.reset();
  changed_.notify_all();
  // Also true when unlock_keyring() ended the wait without an answer. After a refusal the keyring
  // stays locked, and the next read of an existing entry prompts again.
  return !locked_;
}

void RecordingCredentialStore::lock_keyring() {
  const std::lock_guard lock(mutex_);
  locked_ = true;
}

void RecordingCredentialStore::unlock_keyring() {
  const std::lock_guard lock(mutex_);
  locked_ = false;
  changed_.notify_all();
}

bool RecordingCredentialStore::await_keyring_prompt(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [this] { return prompt_up_; });
}

void RecordingCredentialStore::answer_keyring_prompt(bool unlock) {
  const std::lock_guard lock(mutex_);
  prompt_answer_ = unlock;
  changed_.notify_all();
}

bool RecordingCredentialStore::await_credentials(const std::function<bool(const Credentials&)>& holds,
                                                 std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // The predicate runs with the mutex held, so it must not call back into the store.
  return changed_.wait_for(lock, limit, [&] { return holds(credentials); });
}

}  // namespace zenvaro::shell::testing
