#include "session/keyring_thread.hpp"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "shell/testing/recording_credential_store.hpp"

namespace zenvaro::session {
namespace {

using namespace std::chrono_literals;

// The end of the program while the start-up read sits behind an unlock
// prompt that nobody answers: the end does not wait for the prompt, and
// the read's late answer reaches no callback. Without the limit the reset
// below never returns and the case fails by its ctest timeout.
TEST(KeyringThread, AThreadOnThePromptAtTheEndIsLetGoAndCallsNothingBack) {
  // Outlives the thread that is let go, which is still inside its call.
  static shell::testing::RecordingCredentialStore keyring;
  keyring.credentials[{refresh_token_target(), refresh_token_user}] = "r0";
  keyring.lock_keyring();
  RefreshTokenStore store(keyring.handle());
  std::atomic<bool> called{false};
  auto thread = std::make_unique<KeyringThread>(store, keyring_erase_retry, 100ms);
  thread->read([&called](std::optional<std::string>) { called = true; });
  ASSERT_TRUE(keyring.await_keyring_prompt());
  thread.reset();

  // The prompt is answered after the end: the thread leaves its call and
  // ends without a word to the callback, which has gone with this frame.
  keyring.answer_keyring_prompt(true);
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(called);
}

// A change asked just before the end still reaches an open keyring.
TEST(KeyringThread, TheLastChangeReachesTheKeyringBeforeTheEnd) {
  shell::testing::RecordingCredentialStore keyring;
  RefreshTokenStore store(keyring.handle());
  {
    KeyringThread thread(store);
    thread.write("r1");
  }
  EXPECT_EQ(keyring.credentials.at({refresh_token_target(), refresh_token_user}), "r1");
}

}  // namespace
}  // namespace zenvaro::session
