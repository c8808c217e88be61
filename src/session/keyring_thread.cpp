#include "session/keyring_thread.hpp"

#include <utility>

namespace zenvaro::session {

KeyringThread::KeyringThread(RefreshTokenStore& store, std::chrono::milliseconds erase_retry)
    : store_(store), erase_retry_(erase_retry), thread_([this] { serve(); }) {}

KeyringThread::~KeyringThread() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void KeyringThread::read(ReadDone done) {
  {
    const std::lock_guard lock(mutex_);
    reads_.push_back(std::move(done));
  }
  wake_.notify_one();
}

void KeyringThread::write(std::string refresh_token) { ask(std::move(refresh_token)); }

void KeyringThread::erase() { ask(std::nullopt); }

void KeyringThread::ask(Change change) {
  {
    const std::lock_guard lock(mutex_);
    change_ = std::move(change);
    retry_at_.reset();
  }
  wake_.notify_one();
}

void KeyringThread::serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // A change that is due goes first, so that a read sees every change
    // asked before it (but an erase waiting for its retry).
    if (change_ && (!retry_at_ || std::chrono::steady_clock::now() >= *retry_at_)) {
      Change change = *std::exchange(change_, std::nullopt);
      lock.unlock();
      bool done = true;
      if (change) {
        // A write that fails (a cancelled prompt) is dropped: the token is
        // then missing at the next start.
        store_.store(*change);
      } else {
        done = store_.erase();
      }
      lock.lock();
      if (!done && !change_ && !stopping_) {
        change_ = std::move(change);
        retry_at_ = std::chrono::steady_clock::now() + erase_retry_;
      }
    } else if (!reads_.empty()) {
      std::vector<ReadDone> reads = std::move(reads_);
      reads_.clear();
      lock.unlock();
      const std::optional<std::string> token = store_.load();
      for (const ReadDone& done : reads) done(token);
      lock.lock();
    } else if (stopping_) {
      return;
    } else if (retry_at_) {
      wake_.wait_until(lock, *retry_at_);
    } else {
      wake_.wait(lock);
    }
  }
}

}  // namespace zenvaro::session
