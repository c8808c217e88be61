#pragma once

// The update component's own HTTP client: one GET over https only
// (redirects too), with the system's certificate store and host name checks,
// no proxy, the component's own user agent, and no compressed encodings. It
// runs on a curl engine of its own, so a slow update source never holds up
// the session's requests, and every transfer is bounded in size (and the
// manifest's in time too).

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "updates/outcome.hpp"

namespace zenvaro::session {
class CurlEngine;
}

namespace zenvaro::updates {

struct HttpsRequest {
  std::string url;
  std::string accept;
  std::string user_agent;
  // An answer whose Content-Length or received body passes this is refused.
  std::size_t max_bytes = 0;
  // The whole transfer's limit; zero for none (then only a stalled transfer
  // is cut off).
  std::chrono::milliseconds time_limit{0};
};

struct HttpsAnswer {
  long status = 0;
  std::string body;
};

// The answer with any status, or the transport failure's description.
[[nodiscard]] boost::asio::awaitable<Outcome<HttpsAnswer>> https_get(std::shared_ptr<session::CurlEngine> engine,
                                                                     HttpsRequest request);

// "404 Not Found": the status and its standard reason phrase, or the number
// alone for a status without one.
[[nodiscard]] std::string status_text(long status);

}  // namespace zenvaro::updates
