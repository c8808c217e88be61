#pragma once

// Which documents may make the window act. A page's frames can come from
// other sites (payment, advertising); what they ask for never reaches a
// native action on their own.

#include <string_view>

namespace zenvaro::policy {

// Whether a request that a document made goes through the navigation
// decision as the page's own would: true when the document is one of the
// service's or the program's launcher, or when the user's own click asked
// for it. `requester` is the
// document's address or origin as the web engine reports it (its referrer);
// empty when it sent none, which counts as another site's.
[[nodiscard]] bool request_acts_for_page(std::string_view requester, bool user_gesture);

}  // namespace zenvaro::policy
