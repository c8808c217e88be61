/*
 * Runs one HTTP request through libcurl and returns the outcome as a value. transfer() builds an
 * Exchange, configure() turns the request into options on its easy handle, and the engine performs
 * it while the coroutine waits. Meanwhile the two callbacks fill the Exchange, from which the
 * result is read at the end. The options hold raw pointers into the Exchange, so it must keep its
 * address and outlive the transfer.
 */
#include "session/transfer.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

#include "session/answer_cap.hpp"
#include "session/curl_engine.hpp"
#include "session/system_trust.hpp"

namespace zenvaro::session {

namespace {

// One transfer's easy handle and everything its options point at.
struct Exchange {
  explicit Exchange(TransferRequest sent)
      : easy(curl_easy_init()), request(std::move(sent)), received(request.max_answer_bytes) {}
  // A copy would free the handle and the header list twice.
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;
  // The handle goes first because its options still refer to the header list. Both calls accept
  // null, as after a failed curl_easy_init.
  ~Exchange() {
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
  }

  CURL* easy;
  curl_slist* headers = nullptr;
  // Must stay declared before `received`, whose cap is read from this member during construction.
  TransferRequest request;
  CappedBody received;
  // Set by the callbacks, since their short count alone looks the same as an answer past its cap.
  bool out_of_memory = false;
  char error[CURL_ERROR_SIZE] = {};
};

// A short count ends the transfer with a write error: past its cap an answer
// is read no further. Nothing may be thrown through libcurl.
std::size_t receive_cb(char* data, std::size_t size, std::size_t count, void* target) noexcept {
  auto& exchange = *static_cast<Exchange*>(target);
  try {
    return exchange.received.append(std::string_view(data, size * count)) ? size * count : 0;
  } catch (const std::bad_alloc&) {
    exchange.out_of_memory = true;
    return 0;
  }
}

// A Content-Length past the cap refuses the answer before its body.
std::size_t header_cb(char* data, std::size_t size, std::size_t count, void* target) noexcept {
  auto& exchange = *static_cast<Exchange*>(target);
  const std::string_view line(data, size * count);
  constexpr std::string_view name = "content-length:";
  // Setting bit 0x20 lowers ASCII letters ('C' 0x43 becomes 'c' 0x63) and leaves '-' and ':' as
  // they are, so the name matches in any case.
  if (line.size() <= name.size() ||
      !std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) { return a == (b | 0x20); })) {
    return size * count;
  }
  std::string_view value = line.substr(name.size());
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  std::uint64_t length = 0;
  // Parsing stops at the first non-digit, so the line ending does no harm: "42\r\n" gives 42.
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
  // A length past 64 bits is past every cap.
  if (error == std::errc::result_out_of_range) length = UINT64_MAX;
  else if (error != std::errc()) return size * count;
  try {
    return exchange.received.expect(length) ? size * count : 0;
  } catch (const std::bad_alloc&) {
    exchange.out_of_memory = true;
    return 0;
  }
}

// curl_easy_setopt is variadic and converts nothing, so T must be exactly the type the option
// reads: hence 1L and the casts to long and curl_off_t below.
template <typename T>
bool set(CURL* easy, CURLoption option, T value) {
  return curl_easy_setopt(easy, option, value) == CURLE_OK;
}

// Returns false once a header or option fails, and `ok &&` then skips the rest. Limits of zero and
// empty strings leave libcurl's defaults in place.
bool configure(Exchange& exchange) {
  CURL* easy = exchange.easy;
  const TransferRequest& request = exchange.request;
  for (const std::string& header : request.headers) {
    // On failure append returns null and leaves the old list intact, so exchange.headers still
    // owns it for the destructor.
    curl_slist* longer = curl_slist_append(exchange.headers, header.c_str());
    if (longer == nullptr) return false;
    exchange.headers = longer;
  }
  bool ok = set(easy, CURLOPT_URL, request.address.c_str()) && set(easy, CURLOPT_NOSIGNAL, 1L) &&
            set(easy, CURLOPT_SSL_VERIFYPEER, 1L) && set(easy, CURLOPT_SSL_VERIFYHOST, 2L) &&
            use_system_trust(easy) == CURLE_OK && set(easy, CURLOPT_WRITEFUNCTION, &receive_cb) &&
            set(easy, CURLOPT_WRITEDATA, &exchange) && set(easy, CURLOPT_HEADERFUNCTION, &header_cb) &&
            set(easy, CURLOPT_HEADERDATA, &exchange) && set(easy, CURLOPT_ERRORBUFFER, exchange.error);
  if (exchange.headers != nullptr) ok = ok && set(easy, CURLOPT_HTTPHEADER, exchange.headers);
  if (!request.protocols.empty()) {
    ok = ok && set(easy, CURLOPT_PROTOCOLS_STR, request.protocols.c_str()) &&
         set(easy, CURLOPT_REDIR_PROTOCOLS_STR, request.protocols.c_str());
  }
  if (request.follow_redirects) ok = ok && set(easy, CURLOPT_FOLLOWLOCATION, 1L) && set(easy, CURLOPT_MAXREDIRS, 10L);
  if (request.proxy) ok = ok && set(easy, CURLOPT_PROXY, request.proxy->c_str());
  if (!request.user_agent.empty()) ok = ok && set(easy, CURLOPT_USERAGENT, request.user_agent.c_str());
  if (request.keep_encoded_body) ok = ok && set(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  if (request.time_limit.count() > 0) ok = ok && set(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.time_limit.count()));
  if (request.stall_limit.count() > 0) {
    // The transfer ends when it stays below 1 byte a second for this many seconds.
    ok = ok && set(easy, CURLOPT_LOW_SPEED_LIMIT, 1L) &&
         set(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stall_limit.count()));
  }
  if (request.method == "POST") {
    // libcurl does not copy these bytes but reads them from the Exchange while sending; the
    // explicit size lets a body contain null bytes.
    ok = ok && set(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size())) &&
         set(easy, CURLOPT_POSTFIELDS, request.body.data());
  } else if (request.method != "GET") {
    ok = ok && set(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  return ok;
}

}  // namespace

boost::asio::awaitable<TransferResult> transfer(CurlEngine& engine, TransferRequest request) {
  // Shared ownership lets the engine keep the handle and its buffers alive for as long as it uses
  // them.
  auto exchange = std::make_shared<Exchange>(std::move(request));
  TransferResult result;
  // Returns before `started` is set, as nothing has been sent.
  if (exchange->easy == nullptr || !configure(*exchange)) co_return result;
  result.started = true;
  CURL* easy = exchange->easy;
  result.code = co_await engine.perform(exchange, easy);
  // Read even after a failure: an answer cut off at its cap may already have a status.
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &result.status);
  result.over_cap = exchange->received.over_cap();
  result.out_of_memory = exchange->out_of_memory;
  result.error_detail = exchange->error;
  // A partial body is not handed out; it goes away with the Exchange.
  if (result.code == CURLE_OK) result.body = exchange->received.take();
  co_return result;
}

}  // namespace zenvaro::session
