#include "support/async/completion.hpp"

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "support/async/runtime.hpp"
#include "support/async/test_support.hpp"

namespace zenvaro::async {
namespace {

using namespace std::chrono_literals;
using testing::Failures;
using testing::MainLoop;
using testing::run_until_idle;

// A task that asks the main thread and keeps the answer in `answer`, which
// outlives it.
net::awaitable<void> ask_into(std::optional<std::string>& answer, MainThreadPost post,
                              std::function<void(Completion<std::string>)> question,
                              std::chrono::steady_clock::duration limit) {
  answer = co_await ask_main_thread<std::string>(std::move(post), std::move(question), limit);
}

class CompletionTest : public ::testing::Test {
 protected:
  // Runs one ask on a context of two workers and returns its answer.
  std::optional<std::string> ask(std::function<void(Completion<std::string>)> question,
                                 std::chrono::steady_clock::duration limit) {
    net::io_context io;
    Failures failures;
    std::optional<std::string> answer;
    spawn(io.get_executor(), ask_into(answer, post, std::move(question), limit), failures.handler());
    idle = run_until_idle(io, 2, 5s);
    EXPECT_TRUE(failures.messages().empty());
    return answer;
  }

  // Returns once the main thread has run everything posted so far.
  void settle_main_thread() {
    std::promise<void> reached;
    main.post([&] { reached.set_value(); });
    reached.get_future().wait();
  }

  MainLoop main;
  MainThreadPost post = [this](std::function<void()> job) { main.post(std::move(job)); };
  bool idle = false;
};

TEST_F(CompletionTest, QuestionRunsOnTheMainThreadAndItsAnswerReachesTheTask) {
  std::thread::id asked_on;
  auto answer = ask(
      [&](Completion<std::string> completion) {
        asked_on = std::this_thread::get_id();
        EXPECT_TRUE(completion.complete("https://zenvaro.test/sets"));
      },
      10s);
  EXPECT_TRUE(idle);
  EXPECT_EQ(asked_on, main.id());
  EXPECT_EQ(answer, "https://zenvaro.test/sets");
}

// The answer often comes from a later callback on the main thread, and
// callbacks may answer more than once: only the first answer counts.
TEST_F(CompletionTest, LaterCallbackAnswersAndOnlyTheFirstAnswerCounts) {
  std::optional<bool> repeated;
  auto answer = ask(
      [&](Completion<std::string> completion) {
        post([&, completion] {
          EXPECT_TRUE(completion.complete("{\"ok\":true}"));
          repeated = completion.complete("{\"ok\":false}");
        });
      },
      10s);
  EXPECT_TRUE(idle);
  EXPECT_EQ(answer, "{\"ok\":true}");
  settle_main_thread();
  EXPECT_EQ(repeated, false);
}

// Dropping the completion unanswered ends the wait at once, well before
// its limit (the context could not run dry while the 60 s timer ran).
TEST_F(CompletionTest, UnansweredCompletionThatIsDroppedGivesNothingAtOnce) {
  auto answer = ask([](Completion<std::string>) {}, 60s);
  EXPECT_TRUE(idle);
  EXPECT_EQ(answer, std::nullopt);
}

TEST_F(CompletionTest, NoAnswerWithinTheLimitGivesNothing) {
  std::optional<Completion<std::string>> kept;  // main-thread state, like a pending script callback
  auto answer = ask([&](Completion<std::string> completion) { kept = completion; }, 5ms);
  EXPECT_TRUE(idle);
  EXPECT_EQ(answer, std::nullopt);
  settle_main_thread();
  EXPECT_TRUE(kept.has_value());
}

}  // namespace
}  // namespace zenvaro::async
