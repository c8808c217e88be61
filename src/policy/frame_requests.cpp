#include "policy/frame_requests.hpp"

#include "config/config.hpp"
#include "policy/link_rules.hpp"

namespace zenvaro::policy {

namespace {

// The launcher, the program's own page: it has no frames.
bool is_launcher_address(std::string_view requester) {
  const auto parsed = url::parse(requester);
  return parsed && parsed->scheme() == config::local_asset_scheme && parsed->host() == "localhost";
}

}  // namespace

bool request_acts_for_page(std::string_view requester, bool user_gesture) {
  return user_gesture || is_service_address(requester) || is_launcher_address(requester);
}

}  // namespace zenvaro::policy
