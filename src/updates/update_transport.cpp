/*
 * Carries update requests over a shared curl engine. When no engine can be created, callers still
 * get a usable transport, and the problem reaches them as an ordinary fetch failure rather than a
 * null pointer.
 */
#include "updates/update_transport.hpp"

#include <utility>

#include "session/curl_engine.hpp"

namespace zenvaro::updates {
namespace {

namespace net = boost::asio;

class CurlTransport final : public UpdateTransport {
 public:
  explicit CurlTransport(std::shared_ptr<session::CurlEngine> engine) : engine_(std::move(engine)) {}

  net::awaitable<Outcome<HttpsAnswer>> fetch(HttpsRequest request) override {
    return https_get(engine_, std::move(request));
  }

 private:
  std::shared_ptr<session::CurlEngine> engine_;
};

class NoTransport final : public UpdateTransport {
 public:
  // A coroutine like any other fetch, so the failure arrives when the caller awaits it.
  net::awaitable<Outcome<HttpsAnswer>> fetch(HttpsRequest) override {
    co_return Failure{"the HTTP client could not be created"};
  }
};

}  // namespace

std::shared_ptr<UpdateTransport> curl_transport(net::any_io_executor tasks) {
  std::shared_ptr<session::CurlEngine> engine = session::CurlEngine::create(std::move(tasks));
  if (!engine) return std::make_shared<NoTransport>();
  return std::make_shared<CurlTransport>(std::move(engine));
}

}  // namespace zenvaro::updates
