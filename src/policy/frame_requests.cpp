#include "policy/frame_requests.hpp"

#include "policy/link_rules.hpp"

namespace zenvaro::policy {

bool request_acts_for_page(std::string_view requester, bool user_gesture) {
  return user_gesture || is_service_address(requester);
}

}  // namespace zenvaro::policy
