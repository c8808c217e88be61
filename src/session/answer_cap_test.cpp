/*
 * Holds the caps to one table of figures at two levels: CappedBody alone, filled in halves to the
 * cap and then one byte further, and a ServiceClient over a fake transport whose body size the
 * test sets before each send. Test and transport share that size through a pointer, so each send
 * is waited for before the size changes.
 */
#include "session/answer_cap.hpp"

#include <future>
#include <optional>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "session/service_client.hpp"
#include "support/async/runtime.hpp"

namespace zenvaro::session {
namespace {

struct KindCap {
  AnswerKind kind;
  std::size_t cap;
};

// Written out rather than taken from answer_cap, so a changed cap fails the first test until this
// table agrees.
const KindCap caps[] = {
    {AnswerKind::token, 64 * 1024},
    {AnswerKind::handoff, 64 * 1024},
    {AnswerKind::alert_list, 4 * 1024 * 1024},
    {AnswerKind::alert_events, 1024 * 1024},
};

TEST(AnswerCap, ABodyUpToItsCapIsKeptAndOneBytePastItIsRefused) {
  for (const auto& [kind, cap] : caps) {
    ASSERT_EQ(answer_cap(kind), cap);
    const std::string half(cap / 2, 'x');

    CappedBody exact(cap);
    EXPECT_TRUE(exact.expect(cap));
    EXPECT_TRUE(exact.append(half));
    EXPECT_TRUE(exact.append(half));
    EXPECT_FALSE(exact.over_cap());
    EXPECT_EQ(exact.take().size(), cap);

    CappedBody past(cap);
    // No length is declared here, so append alone has to find the overrun.
    EXPECT_TRUE(past.append(half));
    EXPECT_TRUE(past.append(half));
    EXPECT_FALSE(past.append("x")) << "the byte past the cap";
    EXPECT_TRUE(past.over_cap());
    // The refusal emptied the body, so zero bytes would fit again; only the flag that stays set
    // makes this append fail.
    EXPECT_FALSE(past.append("")) << "nothing more is taken once refused";
    EXPECT_TRUE(past.take().empty()) << "what was read is let go";

    CappedBody declared(cap);
    EXPECT_FALSE(declared.expect(std::uint64_t{cap} + 1)) << "a Content-Length past the cap";
    EXPECT_TRUE(declared.over_cap());
  }
}

// The size is read when the coroutine runs, not when it is called, so the pointer must stay valid
// until the send is over.
net::awaitable<ApiResult<HttpAnswer>> answer_of_size(const std::size_t* size, HttpRequest) {
  co_return HttpAnswer{200, std::string(*size, ' ')};
}

// co_spawn's future needs a default value, which a result has not.
net::awaitable<std::optional<ApiResult<HttpAnswer>>> sent(ServiceClient* client, HttpRequest request) {
  co_return co_await client->send(std::move(request));
}

// The cap holds for any transport, a test's included.
TEST(AnswerCap, AnAnswerPastTheCapOfItsKindCannotBeDecoded) {
  async::Runtime runtime;
  std::size_t body_size = 0;
  auto client = ServiceClient::over([&body_size](HttpRequest request) { return answer_of_size(&body_size, std::move(request)); });
  for (const auto& [kind, cap] : caps) {
    for (const std::size_t size : {cap, cap + 1}) {
      body_size = size;
      HttpRequest request;
      request.address = "https://zenvaro.test/x";
      request.max_answer_bytes = answer_cap(kind);
      const ApiResult<HttpAnswer> answer =
          *net::co_spawn(runtime.executor(), sent(client.get(), std::move(request)), net::use_future).get();
      if (size == cap) {
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->body.size(), cap);
      } else {
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), ApiError::unreachable("error decoding response body"));
      }
    }
  }
}

}  // namespace
}  // namespace zenvaro::session
