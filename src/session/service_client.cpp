/*
 * Sends https requests and turns each outcome into an HttpAnswer or an ApiError. post_form,
 * get_json_value and post_json build an HttpRequest for send, which checks the address and then
 * uses the given transport or send_over_network. The latter settles the proxy first, runs the
 * transfer on engine_ and maps its result to a kind of failure. An HTTP error status is still an
 * answer to send, which leaves judging it to the callers.
 */
#include "session/service_client.hpp"

#include <cstdlib>
#include <optional>

#include <curl/curl.h>

#include "config/config.hpp"
#include "session/curl_engine.hpp"
#include "session/proxy_lookup.hpp"
#include "session/transfer.hpp"
#include "support/json/strict_parse.hpp"
#include "support/json/write.hpp"
#include "support/url/url.hpp"

namespace zenvaro::session {

namespace {

// libcurl reads these itself for an https address (with NO_PROXY deciding
// which hosts go around them); HTTP_PROXY is for plain http only.
bool proxy_variable_set() {
  // A variable that is set but empty counts as unset, so the desktop's settings are still asked.
  for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

TransferRequest transfer_of(HttpRequest request, std::optional<std::string> proxy) {
  TransferRequest sent;
  sent.method = std::move(request.method);
  sent.address = std::move(request.address);
  // The bare "Expect:" makes libcurl leave that header out, so a larger POST body is not held back
  // for a 100 Continue. The caller's headers follow these two.
  sent.headers = {"Accept: */*", "Expect:"};
  sent.headers.insert(sent.headers.end(), request.headers.begin(), request.headers.end());
  sent.body = std::move(request.body);
  sent.max_answer_bytes = request.max_answer_bytes;
  sent.protocols = "https";
  sent.proxy = std::move(proxy);
  sent.user_agent = config::http_user_agent();
  sent.time_limit = std::chrono::duration_cast<std::chrono::milliseconds>(request_time_limit);
  return sent;
}

// A status of 0 means that none arrived. The named codes are decided first: a timeout halfway
// through a body is timeout, not body, while a lost connection is body after a 200 and sending
// before any status.
TransportFailure failure_of(CURLcode result, long status) {
  switch (result) {
    case CURLE_OPERATION_TIMEDOUT:
      return TransportFailure::timeout;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return TransportFailure::builder;
    default:
      // An answer had begun to arrive: its body is what failed.
      return status != 0 ? TransportFailure::body : TransportFailure::sending;
  }
}

}  // namespace

std::unique_ptr<ServiceClient> ServiceClient::create(net::any_io_executor tasks) {
  auto engine = CurlEngine::create(std::move(tasks));
  if (!engine) return nullptr;
  return std::unique_ptr<ServiceClient>(new ServiceClient(std::move(engine), nullptr));
}

std::unique_ptr<ServiceClient> ServiceClient::over(Transport transport) {
  return std::unique_ptr<ServiceClient>(new ServiceClient(nullptr, std::move(transport)));
}

// proxies_ depends on engine_, which the class declares first and so initializes first. A client
// over a transport has neither and looks up no proxy.
ServiceClient::ServiceClient(std::unique_ptr<CurlEngine> engine, Transport transport)
    : engine_(std::move(engine)),
      proxies_(engine_ ? std::make_unique<ProxyLookup>() : nullptr),
      transport_(std::move(transport)) {}

// Defined here because unique_ptr needs the complete types of CurlEngine and ProxyLookup to delete
// them, and the header only declares them.
ServiceClient::~ServiceClient() = default;

net::awaitable<ApiResult<HttpAnswer>> ServiceClient::send(HttpRequest request) {
  // Checked ahead of both routes, so a test transport meets the same refusals as the network.
  const auto address = url::parse(request.address);
  if (!address || address->scheme() != "https") co_return error_from_transport(TransportFailure::builder);
  if (transport_) {
    // The cap is applied to the finished body the transport brought; a body of exactly cap bytes
    // passes.
    const std::size_t cap = request.max_answer_bytes;
    ApiResult<HttpAnswer> answer = co_await transport_(std::move(request));
    if (answer && answer->body.size() > cap) co_return error_from_transport(TransportFailure::decoding);
    co_return answer;
  }
  // The parsed form serves the proxy lookup only; the transfer uses request.address as it was
  // given.
  std::string href = address->href();
  co_return co_await send_over_network(std::move(request), std::move(href));
}

net::awaitable<ApiResult<HttpAnswer>> ServiceClient::send_over_network(HttpRequest request, std::string href) {
  // Stays unset when a variable names a proxy, which leaves the choice to libcurl.
  std::optional<std::string> proxy;
  // The desktop's settings may name a proxy.
  if (!proxy_variable_set()) proxy = co_await proxies_->proxy_for(std::move(href));
  if (proxy && proxy->empty()) proxy.reset();
  TransferRequest sent = transfer_of(std::move(request), std::move(proxy));
  TransferResult result = co_await transfer(*engine_, std::move(sent));
  // over_cap is read before code, so an answer past its cap is reported as decoding whatever code
  // libcurl gave.
  if (!result.started) co_return error_from_transport(TransportFailure::builder);
  // An answer past its cap is one that cannot be decoded.
  if (result.over_cap) co_return error_from_transport(TransportFailure::decoding);
  if (result.code != CURLE_OK) co_return error_from_transport(failure_of(result.code, result.status));
  co_return HttpAnswer{static_cast<std::uint16_t>(result.status), std::move(result.body)};
}

// A 404 followed by a 200 gives the 200; two 404s, or an empty list of paths, give not_available.
// The form is serialized once and copied for each try, because send consumes its request.
net::awaitable<ApiResult<HttpAnswer>> ServiceClient::post_form(std::vector<std::string> paths,
                                                              url::FormPairs fields) {
  const std::string body = url::serialize_form(fields);
  for (const std::string& path : paths) {
    HttpRequest request;
    request.method = "POST";
    request.address = config::service_origin() + path;
    request.headers = {"Content-Type: application/x-www-form-urlencoded"};
    request.body = body;
    ApiResult<HttpAnswer> answer = co_await send(std::move(request));
    // A transport failure ends the walk: the other paths are not tried.
    if (!answer || answer->status != 404) co_return answer;
  }
  co_return ApiError::not_available();
}

// A non-success status becomes an error before the body is parsed, so an HTML error page is
// reported by its status and not as malformed JSON. get_json runs the record's decoder on the
// value that comes back.
net::awaitable<ApiResult<nlohmann::json>> ServiceClient::get_json_value(std::string path, std::string access_token,
                                                                        AnswerKind kind) {
  HttpRequest request;
  request.address = config::site_url(path);
  request.headers = {"Authorization: Bearer " + access_token};
  request.max_answer_bytes = answer_cap(kind);
  ApiResult<HttpAnswer> answer = co_await send(std::move(request));
  if (!answer) co_return answer.error();
  if (!answer->success()) co_return error_from_answer(*answer);
  json::Decoded<nlohmann::json> value = json::parse_strict_json(answer->body);
  if (!value) co_return error_from_transport(TransportFailure::decoding);
  co_return std::move(*value);
}

net::awaitable<ApiResult<HttpAnswer>> ServiceClient::post_json(std::string path, std::string access_token,
                                                              nlohmann::json value, AnswerKind kind) {
  HttpRequest request;
  request.method = "POST";
  request.address = config::service_origin() + path;
  request.headers = {"Authorization: Bearer " + access_token, "Content-Type: application/json"};
  request.max_answer_bytes = answer_cap(kind);
  request.body = json::write_compact_json(value);
  co_return co_await send(std::move(request));
}

}  // namespace zenvaro::session
