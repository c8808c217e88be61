#pragma once

// The update component's own HTTP client: one blocking GET over https only
// (redirects too), with the system's certificate store and host name checks, no proxy,
// and the component's own user agent. Run it on a thread for blocking work.

#include <string>

#include "updates/outcome.hpp"

namespace zenvaro::updates {

struct HttpsRequest {
  std::string url;
  std::string accept;
  std::string user_agent;
};

struct HttpsAnswer {
  long status = 0;
  std::string body;
};

// The answer with any status, or the transport failure's description.
[[nodiscard]] Outcome<HttpsAnswer> https_get(const HttpsRequest& request);

// "404 Not Found": the status and its standard reason phrase, or the number
// alone for a status without one.
[[nodiscard]] std::string status_text(long status);

}  // namespace zenvaro::updates
