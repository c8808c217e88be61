#pragma once

// How the update feature reaches the update source: one request carried to
// its answer within the request's bounds.

#include <memory>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "updates/https_get.hpp"
#include "updates/outcome.hpp"

namespace zenvaro::updates {

class UpdateTransport {
 public:
  virtual ~UpdateTransport() = default;

  // The answer with any status, or the transport failure's description.
  // Cancelling the awaiting task ends the wait at once.
  [[nodiscard]] virtual boost::asio::awaitable<Outcome<HttpsAnswer>> fetch(HttpsRequest request) = 0;
};

// The program's: https_get on a curl engine of its own over `tasks`, or, when
// libcurl cannot give one, a transport whose every request fails.
[[nodiscard]] std::shared_ptr<UpdateTransport> curl_transport(boost::asio::any_io_executor tasks);

}  // namespace zenvaro::updates
