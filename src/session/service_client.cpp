#include "session/service_client.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string_view>

#include <curl/curl.h>

#include "config/config.hpp"
#include "session/curl_engine.hpp"
#include "session/proxy_lookup.hpp"
#include "session/system_trust.hpp"
#include "support/json/strict_parse.hpp"
#include "support/json/write.hpp"
#include "support/url/url.hpp"

namespace zenvaro::session {

namespace {

// One request's easy handle and everything its options point at.
struct Exchange {
  explicit Exchange(HttpRequest sent)
      : easy(curl_easy_init()), request(std::move(sent)), received(request.max_answer_bytes) {}
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;
  ~Exchange() {
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
  }

  CURL* easy;
  curl_slist* headers = nullptr;
  HttpRequest request;
  std::string proxy;
  CappedBody received;
};

// A short count ends the transfer: past its cap an answer is read no further.
std::size_t receive_cb(char* data, std::size_t size, std::size_t count, void* exchange) {
  const bool kept = static_cast<Exchange*>(exchange)->received.append(std::string_view(data, size * count));
  return kept ? size * count : 0;
}

// A Content-Length past the cap refuses the answer before its body.
std::size_t header_cb(char* data, std::size_t size, std::size_t count, void* exchange) {
  const std::string_view line(data, size * count);
  constexpr std::string_view name = "content-length:";
  if (line.size() > name.size() &&
      std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) { return a == (b | 0x20); })) {
    std::string_view value = line.substr(name.size());
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    std::uint64_t length = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
    const bool too_long = error == std::errc::result_out_of_range ||
                          (error == std::errc() && !static_cast<Exchange*>(exchange)->received.expect(length));
    if (too_long) return 0;
  }
  return size * count;
}

// libcurl reads these itself for an https address (with NO_PROXY deciding
// which hosts go around them); HTTP_PROXY is for plain http only.
bool proxy_variable_set() {
  for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

bool configure(Exchange& exchange) {
  CURL* easy = exchange.easy;
  const HttpRequest& request = exchange.request;
  for (const std::string& header : {std::string("Accept: */*"), std::string("Expect:")}) {
    exchange.headers = curl_slist_append(exchange.headers, header.c_str());
  }
  for (const std::string& header : request.headers) {
    exchange.headers = curl_slist_append(exchange.headers, header.c_str());
  }
  if (exchange.headers == nullptr) return false;
  const long limit_ms = std::chrono::duration_cast<std::chrono::milliseconds>(request_time_limit).count();
  bool ok = curl_easy_setopt(easy, CURLOPT_URL, request.address.c_str()) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_USERAGENT, config::http_user_agent().c_str()) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, exchange.headers) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, limit_ms) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK && use_system_trust(easy) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &receive_cb) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, &exchange) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &header_cb) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_HEADERDATA, &exchange) == CURLE_OK;
  if (request.method == "POST") {
    ok = ok && curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size())) ==
                   CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data()) == CURLE_OK;
  } else if (request.method != "GET") {
    ok = ok && curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str()) == CURLE_OK;
  }
  if (!exchange.proxy.empty()) {
    ok = ok && curl_easy_setopt(easy, CURLOPT_PROXY, exchange.proxy.c_str()) == CURLE_OK;
  }
  return ok;
}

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

ServiceClient::ServiceClient(std::unique_ptr<CurlEngine> engine, Transport transport)
    : engine_(std::move(engine)),
      proxies_(engine_ ? std::make_unique<ProxyLookup>() : nullptr),
      transport_(std::move(transport)) {}

ServiceClient::~ServiceClient() = default;

net::awaitable<ApiResult<HttpAnswer>> ServiceClient::send(HttpRequest request) {
  const auto address = url::parse(request.address);
  if (!address || address->scheme() != "https") co_return error_from_transport(TransportFailure::builder);
  if (transport_) {
    const std::size_t cap = request.max_answer_bytes;
    ApiResult<HttpAnswer> answer = co_await transport_(std::move(request));
    if (answer && answer->body.size() > cap) co_return error_from_transport(TransportFailure::decoding);
    co_return answer;
  }
  std::string href = address->href();
  co_return co_await send_over_network(std::move(request), std::move(href));
}

net::awaitable<ApiResult<HttpAnswer>> ServiceClient::send_over_network(HttpRequest request, std::string href) {
  auto exchange = std::make_shared<Exchange>(std::move(request));
  if (exchange->easy == nullptr) co_return error_from_transport(TransportFailure::builder);
  if (!proxy_variable_set()) {
    // The desktop's settings may name a proxy.
    const std::optional<std::string> proxy = co_await proxies_->proxy_for(std::move(href));
    if (proxy) exchange->proxy = *proxy;
  }
  if (!configure(*exchange)) co_return error_from_transport(TransportFailure::builder);
  CURL* easy = exchange->easy;
  const CURLcode result = co_await engine_->perform(exchange, easy);
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  // An answer past its cap is one that cannot be decoded.
  if (exchange->received.over_cap()) co_return error_from_transport(TransportFailure::decoding);
  if (result != CURLE_OK) co_return error_from_transport(failure_of(result, status));
  co_return HttpAnswer{static_cast<std::uint16_t>(status), exchange->received.take()};
}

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
