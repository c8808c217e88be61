#pragma once

// The one shape of an HTTP transfer in the program, whoever asks: a request
// description, a size cap on every answer, and callbacks that never throw
// through libcurl (past the cap, or out of memory, they end the transfer with
// a short count). Every transfer verifies TLS peers and host names against
// the system's trusted authorities and sends no signal. Callers map the
// result onto their own failures.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <curl/curl.h>

namespace zenvaro::session {

class CurlEngine;

struct TransferRequest {
  std::string method = "GET";
  std::string address;
  // Every header sent besides libcurl's own, "Name: value".
  std::vector<std::string> headers;
  // Sent as the body of a POST.
  std::string body;
  // An answer whose Content-Length or received body passes this is refused,
  // read no further.
  std::size_t max_answer_bytes = 0;
  // The protocols allowed, for the address and any redirect ("https");
  // empty for libcurl's default.
  std::string protocols;
  // At most 10 redirects followed; none when false.
  bool follow_redirects = false;
  // Nothing: libcurl reads the proxy variables itself; empty: no proxy at
  // all; otherwise the proxy to use.
  std::optional<std::string> proxy;
  // Empty: no User-Agent header.
  std::string user_agent;
  // A body sent with a Content-Encoding is kept as it came, so that the cap
  // counts the bytes received.
  bool keep_encoded_body = false;
  // The whole transfer's limit; zero for none.
  std::chrono::milliseconds time_limit{0};
  // A transfer that moves less than a byte a second for this long ends;
  // zero for no such limit.
  std::chrono::seconds stall_limit{0};
};

struct TransferResult {
  // False when no transfer could be set up (libcurl refused a handle or an
  // option): nothing was sent.
  bool started = false;
  CURLcode code = CURLE_FAILED_INIT;
  // The answer's status; 0 when none began to arrive.
  long status = 0;
  // The whole body on success; empty once the cap was passed.
  std::string body;
  bool over_cap = false;
  bool out_of_memory = false;
  // libcurl's own detail of a failure, or empty.
  std::string error_detail;
};

[[nodiscard]] boost::asio::awaitable<TransferResult> transfer(CurlEngine& engine, TransferRequest request);

}  // namespace zenvaro::session
