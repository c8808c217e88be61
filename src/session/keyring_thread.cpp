/*
 * Runs one worker loop that makes the keyring calls in turn, while the public methods only leave
 * requests in Shared under its mutex and wake it. The loop gives up the mutex around store calls
 * and callbacks, so a prompt does not hold up callers. Due changes go before reads, and stopping
 * ends the loop only when neither is left.
 */
#include "session/keyring_thread.hpp"

#include <utility>

namespace zenvaro::session {

KeyringThread::KeyringThread(RefreshTokenStore& store, std::chrono::milliseconds erase_retry,
                             std::chrono::milliseconds exit_limit)
    : exit_limit_(exit_limit), shared_(std::make_shared<Shared>(store.credentials(), erase_retry)) {
  // The thread holds its own reference to Shared and none to this object, so once detached it can
  // outlive it.
  thread_ = std::thread([shared = shared_] { serve(shared); });
}

KeyringThread::~KeyringThread() { stop(); }

void KeyringThread::stop() {
  if (!thread_.joinable()) return;
  bool ended = false;
  {
    std::unique_lock lock(shared_->mutex);
    shared_->stopping = true;
    shared_->wake.notify_one();
    ended = shared_->ended_signal.wait_for(lock, exit_limit_, [this] { return shared_->ended; });
    if (!ended) shared_->let_go = true;
  }
  if (ended) {
    thread_.join();
    return;
  }
  // A callback that began before the thread was let go ends first.
  const std::lock_guard calling(shared_->calling);
  thread_.detach();
}

void KeyringThread::read(ReadDone done) {
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->reads.push_back(std::move(done));
  }
  shared_->wake.notify_one();
}

void KeyringThread::write(std::string refresh_token) { ask(std::move(refresh_token)); }

void KeyringThread::erase() { ask(std::nullopt); }

void KeyringThread::ask(Change change) {
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->change = std::move(change);
    // A new change is due at once, even when it replaces an erase still waiting for its retry.
    shared_->retry_at.reset();
  }
  shared_->wake.notify_one();
}

void KeyringThread::serve(const std::shared_ptr<Shared>& shared) {
  serve_until_stopped(*shared);
  const std::lock_guard lock(shared->mutex);
  shared->ended = true;
  shared->ended_signal.notify_all();
}

void KeyringThread::serve_until_stopped(Shared& shared) {
  std::unique_lock lock(shared.mutex);
  for (;;) {
    if (shared.let_go) return;
    // A change that is due goes first, so that a read sees every change
    // asked before it (but an erase waiting for its retry).
    if (shared.change && (!shared.retry_at || std::chrono::steady_clock::now() >= *shared.retry_at)) {
      Change change = *std::exchange(shared.change, std::nullopt);
      lock.unlock();
      bool done = true;
      if (change) {
        // A write that fails (a cancelled prompt) is dropped: the token is
        // then missing at the next start.
        shared.store.store(*change);
      } else {
        done = shared.store.erase();
      }
      lock.lock();
      // Only a failed erase is put back. A change asked during the call takes its place, and while
      // stopping it is dropped so that the loop can end.
      if (!done && !shared.change && !shared.stopping) {
        shared.change = std::move(change);
        shared.retry_at = std::chrono::steady_clock::now() + shared.erase_retry;
      }
    } else if (!shared.reads.empty()) {
      std::vector<ReadDone> reads = std::move(shared.reads);
      shared.reads.clear();
      lock.unlock();
      const std::optional<std::string> token = shared.store.load();
      {
        // Taken before let_go is read and held through the callbacks: either this thread sees
        // let_go and returns, or stop() waits here until the callbacks are done. The mutex is free
        // while they run, so a callback may ask for another read or change.
        const std::lock_guard calling(shared.calling);
        lock.lock();
        const bool let_go = shared.let_go;
        lock.unlock();
        if (let_go) return;
        for (const ReadDone& done : reads) done(token);
      }
      lock.lock();
    } else if (shared.stopping) {
      return;
    } else if (shared.retry_at) {
      shared.wake.wait_until(lock, *shared.retry_at);
    } else {
      shared.wake.wait(lock);
    }
  }
}

}  // namespace zenvaro::session
