/*
 * Drives a session and its refresh token store against a recording keyring whose lock and unlock
 * prompt the tests control. The session cases open one through the fixture or by hand, run its
 * coroutines to the end on the runtime, then look at the keyring entry or the recorded request
 * bodies. Keyring changes may land after the step that asked for them, so tests wait with stored()
 * or erased(), or call close() first, before they trust the credentials. Time is the fixture's
 * `now` and moves only when a test moves it.
 */
#include "session/session.hpp"

#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "session/testing/session_fixture.hpp"
#include "shell/testing/recording_credential_store.hpp"

namespace zenvaro::session {
namespace {

using testing::entry;
using testing::SessionFixture;

TEST(RefreshTokenStoreTest, KeepsTheTokenInTheCredentialStoreEntry) {
  shell::testing::RecordingCredentialStore keyring;
  RefreshTokenStore store(keyring.handle());
  EXPECT_FALSE(store.load());
  store.store("r1");
  EXPECT_EQ(keyring.credentials.at(entry), "r1");
  EXPECT_EQ(store.load(), "r1");
  store.erase();
  EXPECT_TRUE(keyring.credentials.empty());
  store.erase();  // "not found" is no failure
  keyring.credentials[entry] = "";
  EXPECT_FALSE(store.load()) << "an empty secret is no token";
}

// Self-check mode: the program hands the session no credential store.
TEST(RefreshTokenStoreTest, WithoutACredentialStoreKeepsTheTokenInMemory) {
  RefreshTokenStore store(nullptr);
  EXPECT_TRUE(store.in_memory());
  EXPECT_FALSE(store.load());
  store.store("r1");
  EXPECT_EQ(store.load(), "r1");
  store.erase();
  EXPECT_FALSE(store.load());
}

TEST_F(SessionFixture, SignedInExactlyWhenATokenWasLoaded) {
  // open() dereferences the client, so a failed creation has to stop the test here.
  ASSERT_TRUE(client);
  open(false, "r1");
  EXPECT_TRUE(session->signed_in());
  open(false, std::nullopt);
  EXPECT_FALSE(session->signed_in());
}

TEST_F(SessionFixture, WithoutARefreshTokenTheAnswerIsSignedOut) {
  open(false, std::nullopt);
  const auto token = run(session->access_token());
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error(), ApiError::signed_out());
}

TEST_F(SessionFixture, InstalledTokensAreStoredAndUsedUntilTheirExpiry) {
  open(false, std::nullopt);
  EXPECT_TRUE(run(session->install_tokens(TokenPair{"a1", "r1", 70})));
  EXPECT_TRUE(session->signed_in());
  EXPECT_TRUE(stored("r1"));
  // A lifetime of 70 seconds less the early minute leaves 10, so after 9 the held a1 must still be
  // handed out.
  now += std::chrono::seconds(9);
  const auto token = run(session->access_token());
  ASSERT_TRUE(token);
  EXPECT_EQ(*token, "a1");
}

TEST_F(SessionFixture, SelfCheckModeKeepsTheSignInInMemory) {
  open(true, std::nullopt);
  EXPECT_TRUE(run(session->install_tokens(TokenPair{"a1", "r1", 3600})));
  EXPECT_TRUE(session->signed_in());
  // The store was given a null handle, so the token can be seen only through the store, not in
  // `keyring`.
  EXPECT_EQ(store->load(), "r1");
}

TEST_F(SessionFixture, TheStoredTokenIsReadByTheSessionItself) {
  keyring.credentials[entry] = "stored";
  store = std::make_unique<RefreshTokenStore>(keyring.handle());
  // This constructor takes no loaded token, which leaves the session undecided until load() has
  // its answer.
  session = std::make_unique<Session>(*client, *store, [this] { return now; });
  std::promise<bool> loaded;
  // The callback may run on another thread, so a promise carries its answer; get() below waits
  // before the promise goes out of scope.
  session->when_loaded([&loaded](bool signed_in) { loaded.set_value(signed_in); });
  EXPECT_FALSE(session->signed_in()) << "nothing is known before the read";
  session->load();
  EXPECT_TRUE(loaded.get_future().get());
  EXPECT_TRUE(session->signed_in());
  // A plain bool is enough this time, because the callback has to run before when_loaded returns.
  bool known = false;
  session->when_loaded([&known](bool signed_in) { known = signed_in; });
  EXPECT_TRUE(known) << "a later question is answered at once";
}

TEST_F(SessionFixture, ASignInBegunBeforeASignOutInstallsNothing) {
  open_offline(std::nullopt);
  EXPECT_TRUE(run(session->install_tokens(TokenPair{"a1", "r1", 3600})));
  // The epoch ties tokens to the moment their sign-in began. The sign-out makes this one stale, so
  // installing r2 with it reports false and sends r2 to be revoked.
  const Session::Epoch begun = session->epoch();
  run(session->sign_out());
  EXPECT_FALSE(session->signed_in());
  EXPECT_TRUE(erased());
  EXPECT_FALSE(run(session->install_tokens(TokenPair{"a2", "r2", 3600}, begun)));
  EXPECT_FALSE(session->signed_in());
  close();
  EXPECT_FALSE(keyring.credentials.contains(entry)) << "the late tokens are never stored";
  open_offline(std::nullopt);
  EXPECT_EQ(revocations, (std::vector<std::string>{"token=r1&client_id=zenvaro-windows",
                                                   "token=r2&client_id=zenvaro-windows"}))
      << "both refresh tokens are revoked";
  // With an epoch read after the sign-out, the same call succeeds.
  EXPECT_TRUE(run(session->install_tokens(TokenPair{"a3", "r3", 3600}, session->epoch())));
  EXPECT_TRUE(stored("r3"));
}

// The keyring's collection is locked and its unlock prompt stays up until
// the test answers it: the session never waits for it.
TEST_F(SessionFixture, ASignInGoesOnWhileItsStoreWaitsOnTheUnlockPrompt) {
  for (const bool unlock : {true, false}) {
    // The first round leaves r1 stored and the collection unlocked, so each round sets both back.
    keyring.credentials.clear();
    keyring.lock_keyring();
    open_offline(std::nullopt);
    EXPECT_TRUE(run(session->install_tokens(TokenPair{"a1", "r1", 3600})));
    // Once the prompt is up the store is known to be waiting, and the checks up to the answer show
    // the session working meanwhile.
    ASSERT_TRUE(keyring.await_keyring_prompt());
    EXPECT_TRUE(session->signed_in());
    const auto token = run(session->access_token());
    ASSERT_TRUE(token);
    EXPECT_EQ(*token, "a1");
    keyring.answer_keyring_prompt(unlock);
    close();
    EXPECT_EQ(keyring.credentials.contains(entry), unlock) << "unlocked: stored; cancelled: dropped";
  }
  EXPECT_TRUE(revocations.empty());
}

TEST_F(SessionFixture, AStartUpReadOnThePromptHoldsNoSignInAndItsLateAnswerIsDiscarded) {
  ASSERT_TRUE(open_with_the_read_on_the_prompt());
  EXPECT_TRUE(run(session->install_tokens(TokenPair{"a1", "r1", 3600})));
  const auto token = run(session->access_token());
  ASSERT_TRUE(token) << "a token request no longer waits for the read";
  EXPECT_EQ(*token, "a1");
  keyring.answer_keyring_prompt(true);
  EXPECT_TRUE(stored("r1"));
  // Two hours pass a1's expiry (3600 - 60 = 3540 seconds), which forces a refresh whose body shows
  // the refresh token the session holds.
  now += std::chrono::hours(2);
  // The offline client answers "{}", which is no token pair, so the result is dropped; only the
  // recorded request matters. `revocations` keeps every body sent, refreshes included.
  static_cast<void>(run(session->access_token()));
  EXPECT_EQ(revocations, (std::vector<std::string>{"grant_type=refresh_token&client_id=zenvaro-windows&refresh_token=r1"}))
      << "the read's \"stored\" never replaced the sign-in's token";
}

// A read of the store comes after the change asked before it, even when
// both wait behind the start-up read's prompt.
TEST_F(SessionFixture, AReadOfTheStoreSeesTheChangeAskedBeforeIt) {
  ASSERT_TRUE(open_with_the_read_on_the_prompt());
  EXPECT_TRUE(run(session->install_tokens(TokenPair{"a1", "r1", 3600})));
  std::promise<std::optional<std::string>> read;
  // The start-up read would find "stored"; getting r1 instead shows that this read ran after the
  // write.
  session->read_stored([&read](std::optional<std::string> token) { read.set_value(std::move(token)); });
  keyring.answer_keyring_prompt(true);
  auto answer = read.get_future();
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(answer.get(), "r1");
}

TEST_F(SessionFixture, ASignOutDuringTheStartUpReadErasesTheEntryOnceTheCollectionUnlocks) {
  for (const bool unlock_at_prompt : {true, false}) {
    keyring.credentials = {{entry, "stored"}};
    keyring.lock_keyring();
    open_loading();
    ASSERT_TRUE(keyring.await_keyring_prompt());
    run(session->sign_out());
    EXPECT_FALSE(session->signed_in());
    keyring.answer_keyring_prompt(unlock_at_prompt);
    // A cancelled prompt leaves the collection locked and the erase failing
    // until it is unlocked some other way.
    if (!unlock_at_prompt) keyring.unlock_keyring();
    // After a cancelled prompt the erase succeeds only on a later try, so this waits for the entry
    // to go.
    EXPECT_TRUE(erased());
    EXPECT_FALSE(session->signed_in()) << "the late read is discarded";
    close();
  }
  EXPECT_TRUE(revocations.empty()) << "no token was held when the user signed out";
}

TEST_F(SessionFixture, ANewSignInReplacesAnEraseThatWaitsForTheUnlock) {
  keyring.credentials[entry] = "r1";
  open_offline("r1");
  // Locked only now: the session got r1 from the test, so the sign-out's erase is the first to
  // meet the lock.
  keyring.lock_keyring();
  run(session->sign_out());
  EXPECT_TRUE(run(session->install_tokens(TokenPair{"a2", "r2", 3600})));
  ASSERT_TRUE(keyring.await_keyring_prompt());
  keyring.answer_keyring_prompt(true);
  EXPECT_TRUE(stored("r2"));
  // Five retry intervals, 100 ms, give a leftover erase time to run and remove r2.
  std::this_thread::sleep_for(erase_retry * 5);
  close();
  EXPECT_EQ(keyring.credentials.at(entry), "r2") << "the replaced erase is not tried again";
}

}  // namespace
}  // namespace zenvaro::session
