#include "policy/frame_requests.hpp"

#include <gtest/gtest.h>

#include <string>

#include "config/testing/service_origin.hpp"

namespace zenvaro::policy {
namespace {

using config::testing::origin;

TEST(FrameRequests, OnlyTheServiceOrTheUsersClickActs) {
  const std::string host(config::service_host);
  struct Case {
    std::string requester;
    bool gesture;
    bool acts;
  };
  const Case cases[] = {
      {origin + "/sets", false, true},
      {origin + "/", false, true},
      {"https://www." + host + "/e2e/frame", false, true},
      // The referrer of a cross-origin document is often its origin alone.
      {"https://elsewhere.example/", false, false},
      {"https://elsewhere.example/", true, true},
      // Another port is another origin, the same host or not.
      {"https://" + host + ":8443/frame", false, false},
      {"http://" + host + "/frame", false, false},
      // A document may send no referrer at all.
      {"", false, false},
      {"", true, true},
      {"zenvaro-asset://localhost/index.html#/sets", false, true},
      {"zenvaro-asset://elsewhere/index.html", false, false},
      {"https://" + host + ".elsewhere.example/", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(request_acts_for_page(c.requester, c.gesture), c.acts) << c.requester << " gesture " << c.gesture;
  }
}

}  // namespace
}  // namespace zenvaro::policy
