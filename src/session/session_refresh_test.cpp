// The refresh of the access token as concurrent callers, the service's
// answers and a sign-out meet it.

#include <cstddef>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "session/session.hpp"
#include "session/testing/session_fixture.hpp"

namespace zenvaro::session {
namespace {

using testing::entry;
using testing::SessionFixture;

const std::string refresh_of_r1 = "grant_type=refresh_token&client_id=zenvaro-windows&refresh_token=r1";
const HttpAnswer rotated{200, R"({"access_token":"a2","refresh_token":"r2","expires_in":3600})"};
const HttpAnswer refused{400, R"({"error":"invalid_grant"})"};
const HttpAnswer unauthorized{401, R"({"error":"invalid_token"})"};
const HttpAnswer unavailable{503, R"({"error":"maintenance"})"};
const ApiError unreachable = ApiError::unreachable("Couldn't connect to server");

std::string describe(const ApiResult<std::string>& result) {
  if (result) return "token " + *result;
  const ApiError& error = result.error();
  return "error " + std::to_string(static_cast<int>(error.kind)) + " " + error.detail + " " +
         std::to_string(error.status) + " " + error.code;
}

struct SharedRow {
  const char* name;
  ApiResult<HttpAnswer> answer;
  ApiResult<std::string> each_caller_gets;
  std::size_t refreshes;  // asked for by the three callers
  bool signed_in_after;
  std::optional<std::string> stored_after;
};

// Three callers ask for a token while none is held. A refresh the service
// answers, with a new pair or a refusal, serves them all; an answer that
// settles nothing leaves the next caller to try again.
TEST_F(SessionFixture, ConcurrentCallersShareARefreshThatSettlesTheSession) {
  const std::vector<SharedRow> rows = {
      {"rotated", rotated, std::string("a2"), 1, true, "r2"},
      {"refused", refused, ApiError::signed_out(), 1, false, std::nullopt},
      {"unauthorized", unauthorized, ApiError::signed_out(), 1, false, std::nullopt},
      {"server error", unavailable, ApiError::http(503, "maintenance"), 3, true, "r1"},
      {"unreachable", unreachable, unreachable, 3, true, "r1"},
  };
  constexpr std::size_t callers = 3;
  for (const SharedRow& row : rows) {
    SCOPED_TRACE(row.name);
    keyring.credentials = {{entry, "r1"}};
    open_refreshing("r1");
    endpoint->answer_with(row.answer);
    std::vector<std::future<std::optional<ApiResult<std::string>>>> asked;
    for (std::size_t i = 0; i < callers; ++i) {
      asked.push_back(net::co_spawn(runtime.executor(), optional_of(session->access_token()), net::use_future));
    }
    ASSERT_TRUE(endpoint->await_refreshes(1));
    endpoint->release();
    for (auto& answer : asked) {
      ASSERT_EQ(answer.wait_for(step_limit), std::future_status::ready);
      EXPECT_EQ(describe(*answer.get()), describe(row.each_caller_gets));
    }
    EXPECT_EQ(endpoint->refreshes(), std::vector<std::string>(row.refreshes, refresh_of_r1));
    EXPECT_EQ(session->signed_in(), row.signed_in_after);
    close();
    EXPECT_EQ(keyring.credentials.contains(entry) ? std::optional(keyring.credentials.at(entry)) : std::nullopt,
              row.stored_after);
    EXPECT_TRUE(endpoint->revocations().empty()) << "a refresh never revokes while signed in";
  }
}

struct OvertakenRow {
  const char* name;
  ApiResult<HttpAnswer> answer;
  std::vector<std::string> revoked;
};

// The user signs out while a refresh waits for its answer: the sign-out
// does not wait, the caller is told it is signed out whatever came back, and
// a refresh token the service rotated meanwhile is revoked, never stored.
TEST_F(SessionFixture, ASignOutOvertakesARefreshOnItsWay) {
  const std::vector<OvertakenRow> rows = {
      {"rotated", rotated, {"token=r1&client_id=zenvaro-windows", "token=r2&client_id=zenvaro-windows"}},
      {"refused", refused, {"token=r1&client_id=zenvaro-windows"}},
      {"server error", unavailable, {"token=r1&client_id=zenvaro-windows"}},
  };
  for (const OvertakenRow& row : rows) {
    SCOPED_TRACE(row.name);
    keyring.credentials = {{entry, "r1"}};
    open_refreshing("r1");
    endpoint->answer_with(row.answer);
    auto asked = net::co_spawn(runtime.executor(), optional_of(session->access_token()), net::use_future);
    ASSERT_TRUE(endpoint->await_refreshes(1));

    run(session->sign_out());
    EXPECT_FALSE(session->signed_in());
    EXPECT_TRUE(erased());
    endpoint->release();
    ASSERT_EQ(asked.wait_for(step_limit), std::future_status::ready);
    EXPECT_EQ(describe(*asked.get()), describe(ApiError::signed_out()));
    EXPECT_FALSE(session->signed_in());

    EXPECT_EQ(describe(run(session->access_token())), describe(ApiError::signed_out()));
    EXPECT_EQ(endpoint->refreshes(), std::vector<std::string>{refresh_of_r1}) << "nothing left to refresh";
    close();
    EXPECT_FALSE(keyring.credentials.contains(entry)) << "the late answer stores nothing";
    EXPECT_EQ(endpoint->revocations(), row.revoked);
  }
}

}  // namespace
}  // namespace zenvaro::session
