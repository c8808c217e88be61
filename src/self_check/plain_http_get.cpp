/*
 * Turns one address into a capped, time-limited transfer on the given engine and hands back the
 * body. The HTTP status is not looked at here, so an error page's body comes back like any other.
 */
#include "self_check/plain_http_get.hpp"

#include "session/transfer.hpp"

namespace zenvaro::self_check {

boost::asio::awaitable<std::optional<std::string>> plain_http_get(std::shared_ptr<session::CurlEngine> engine,
                                                                  std::string address, std::chrono::seconds limit) {
  // A missing engine is answered like a failed transfer.
  if (!engine) co_return std::nullopt;
  session::TransferRequest request;
  request.address = std::move(address);
  request.max_answer_bytes = plain_http_answer_cap;
  request.time_limit = limit;
  const session::TransferResult result = co_await session::transfer(*engine, std::move(request));
  if (!result.started || result.code != CURLE_OK) co_return std::nullopt;
  co_return result.body;
}

}  // namespace zenvaro::self_check
