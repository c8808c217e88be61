/*
 * Performs one HTTPS GET on the caller's curl engine and turns the result into an answer or a
 * described failure. The request is first translated into the session layer's form, then the
 * transfer is awaited, and its outcome is examined from the most basic failure to the least. An
 * HTTP error status is not a failure here: a 404 comes back as an answer, and the caller has to
 * look at the status. Wording a status for people is a separate step that needs no transfer.
 */
#include "updates/https_get.hpp"

#include <curl/curl.h>

#include "session/transfer.hpp"

namespace zenvaro::updates {
namespace {

session::TransferRequest transfer_of(const HttpsRequest& request) {
  session::TransferRequest sent;
  sent.address = request.url;
  sent.headers = {"Accept: " + request.accept};
  sent.max_answer_bytes = request.max_bytes;
  // Redirects are followed, so this restriction matters for their targets as much as for the first
  // address.
  sent.protocols = "https";
  sent.follow_redirects = true;
  // No proxy is configured for updates, whatever the environment says.
  sent.proxy = "";
  sent.user_agent = request.user_agent;
  // No Accept-Encoding is sent, and a body compressed all the same stays as
  // it came, so the size cap counts the bytes received.
  sent.keep_encoded_body = true;
  // Zero means no overall limit, which leaves the stall limit below as the only bound on time.
  sent.time_limit = request.time_limit;
  // A large installer may take long, but a stalled transfer ends.
  sent.stall_limit = std::chrono::seconds(60);
  return sent;
}

// The two flags are tested before curl's code because they name the cause more exactly than curl's
// general text. With max_bytes 1000 an oversized answer reads "the answer is larger than 1000
// bytes".
std::string failure_text(const session::TransferResult& result, std::size_t max_bytes) {
  if (result.over_cap) return "the answer is larger than " + std::to_string(max_bytes) + " bytes";
  if (result.out_of_memory) return "out of memory";
  std::string description = curl_easy_strerror(result.code);
  if (!result.error_detail.empty()) description += ": " + result.error_detail;
  return description;
}

// Reason phrases of the IANA HTTP status code registry.
const char* reason_phrase(long status) {
  switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non-Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 425: return "Too Early";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 511: return "Network Authentication Required";
    // Null marks a status without a listed phrase, such as 299; callers must test for it before
    // using the pointer.
    default: return nullptr;
  }
}

}  // namespace

// A status of 404 gives "404 Not Found", and 299 gives just "299" with no trailing space.
std::string status_text(long status) {
  const char* phrase = reason_phrase(status);
  return std::to_string(status) + (phrase != nullptr ? std::string(" ") + phrase : std::string());
}

// Both parameters are taken by value so that the coroutine frame owns them across the suspension.
// The engine then stays alive while the transfer uses it by reference, and the request's url and
// max_bytes are still there for the failure text.
boost::asio::awaitable<Outcome<HttpsAnswer>> https_get(std::shared_ptr<session::CurlEngine> engine,
                                                      HttpsRequest request) {
  session::TransferRequest sent = transfer_of(request);
  session::TransferResult result = co_await session::transfer(*engine, std::move(sent));
  // Tested before the curl code, so a transfer that never started gets its own message.
  if (!result.started) co_return Failure{"the HTTP client could not be created"};
  if (result.code != CURLE_OK) {
    co_return Failure{"error sending request for url (" + request.url + "): " + failure_text(result, request.max_bytes)};
  }
  co_return HttpsAnswer{result.status, std::move(result.body)};
}

}  // namespace zenvaro::updates
