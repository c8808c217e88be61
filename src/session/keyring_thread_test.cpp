#include "session/keyring_thread.hpp"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "shell/testing/recording_shell.hpp"

namespace zenvaro::session {
namespace {

using namespace std::chrono_literals;

// The end of the program while the start-up read sits behind an unlock
// prompt that nobody answers: the end does not wait for the prompt, and
// the read's late answer reaches no callback. Without the limit the reset
// below never returns and the case fails by its ctest timeout.
TEST(KeyringThread, AThreadOnThePromptAtTheEndIsLetGoAndCallsNothingBack) {
  // Outlives the thread that is let go, which is still inside its call.
  static shell::testing::RecordingShell shell;
  shell.credentials[{refresh_token_target(), refresh_token_user}] = "r0";
  shell.lock_keyring();
  RefreshTokenStore store(shell, false);
  std::atomic<bool> called{false};
  auto keyring = std::make_unique<KeyringThread>(store, keyring_erase_retry, 100ms);
  keyring->read([&called](std::optional<std::string>) { called = true; });
  ASSERT_TRUE(shell.await_keyring_prompt());
  keyring.reset();

  // The prompt is answered after the end: the thread leaves its call and
  // ends without a word to the callback, which has gone with this frame.
  shell.answer_keyring_prompt(true);
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(called);
}

// A change asked just before the end still reaches an open keyring.
TEST(KeyringThread, TheLastChangeReachesTheKeyringBeforeTheEnd) {
  shell::testing::RecordingShell shell;
  RefreshTokenStore store(shell, false);
  {
    KeyringThread keyring(store);
    keyring.write("r1");
  }
  EXPECT_EQ(shell.credentials.at({refresh_token_target(), refresh_token_user}), "r1");
}

}  // namespace
}  // namespace zenvaro::session
