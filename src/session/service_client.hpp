#pragma once

// The one HTTP client for the service's API, shared by every task without a
// lock; several requests may be in flight at once and connections to the
// service are kept for reuse. Settings fixed at creation: the client's user
// agent, "Accept: */*", 20 seconds for a whole request, no redirects, https
// only, the system's CA store, no cookies, and proxies from the environment
// (ALL_PROXY, HTTPS_PROXY in either case, NO_PROXY) or, when no variable
// names one, from the desktop's proxy settings.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "session/answer_cap.hpp"
#include "session/api_result.hpp"
#include "session/http_answer.hpp"
#include "support/json/decoded.hpp"
#include "support/url/form_urlencoded.hpp"

namespace zenvaro::session {

namespace net = boost::asio;

class CurlEngine;
class ProxyLookup;

inline constexpr auto request_time_limit = std::chrono::seconds(20);

struct HttpRequest {
  std::string method = "GET";
  std::string address;  // absolute; anything but https is refused before sending
  std::vector<std::string> headers;  // "Name: value"
  std::string body;
  // An answer longer than this is refused as undecodable, unread.
  std::size_t max_answer_bytes = answer_cap(AnswerKind::token);
};

// Reads a decoded JSON value into the record a caller expects.
template <typename T>
using JsonDecoder = json::Decoded<T> (*)(const nlohmann::json&);

class ServiceClient {
 public:
  // Carries one https request to its answer.
  using Transport = std::function<net::awaitable<ApiResult<HttpAnswer>>(HttpRequest request)>;

  // Nothing when the client cannot be created (no TLS layer).
  [[nodiscard]] static std::unique_ptr<ServiceClient> create(net::any_io_executor tasks);
  // A client whose requests go to `transport` instead of the network: for
  // tests that play the service's part.
  [[nodiscard]] static std::unique_ptr<ServiceClient> over(Transport transport);
  ~ServiceClient();
  ServiceClient(const ServiceClient&) = delete;
  ServiceClient& operator=(const ServiceClient&) = delete;

  // Any request; the answer whatever its status, or a transport failure.
  [[nodiscard]] net::awaitable<ApiResult<HttpAnswer>> send(HttpRequest request);

  // A form POST to the service origin + each path in turn: the first answer
  // that is not a 404, NotAvailable when all were 404. No Authorization.
  [[nodiscard]] net::awaitable<ApiResult<HttpAnswer>> post_form(std::vector<std::string> paths,
                                                              url::FormPairs fields);

  // A bearer GET of site_url(path) whose success body is strict JSON, read
  // into the expected record; a body that is not that record, or longer
  // than the cap of its kind, is the transport failure "error decoding
  // response body".
  template <typename T>
  [[nodiscard]] net::awaitable<ApiResult<T>> get_json(std::string path, std::string access_token, AnswerKind kind,
                                                      JsonDecoder<T> decode) {
    ApiResult<nlohmann::json> value = co_await get_json_value(std::move(path), std::move(access_token), kind);
    if (!value) co_return value.error();
    json::Decoded<T> record = decode(*value);
    if (!record) co_return error_from_transport(TransportFailure::decoding);
    co_return std::move(*record);
  }

  // A bearer POST of a compact JSON body to the service origin + path; any
  // answer within the cap of its kind is handed back.
  [[nodiscard]] net::awaitable<ApiResult<HttpAnswer>> post_json(std::string path, std::string access_token,
                                                               nlohmann::json value, AnswerKind kind);

 private:
  ServiceClient(std::unique_ptr<CurlEngine> engine, Transport transport);

  [[nodiscard]] net::awaitable<ApiResult<HttpAnswer>> send_over_network(HttpRequest request, std::string href);

  [[nodiscard]] net::awaitable<ApiResult<nlohmann::json>> get_json_value(std::string path,
                                                                          std::string access_token,
                                                                          AnswerKind kind);

  std::unique_ptr<CurlEngine> engine_;
  std::unique_ptr<ProxyLookup> proxies_;
  Transport transport_;
};

}  // namespace zenvaro::session
