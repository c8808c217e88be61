#include "updates/https_get.hpp"

#include <curl/curl.h>

#include <new>

#include "session/curl_engine.hpp"
#include "session/system_trust.hpp"

namespace zenvaro::updates {
namespace {

// One transfer's easy handle and everything its options point at.
struct Download {
  Download() : easy(curl_easy_init()) {}
  Download(const Download&) = delete;
  Download& operator=(const Download&) = delete;
  ~Download() {
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
  }

  CURL* easy;
  curl_slist* headers = nullptr;
  HttpsRequest request;
  std::string body;
  bool too_large = false;
  bool out_of_memory = false;
  char error[CURL_ERROR_SIZE] = {};
};

// Returning less than it was given ends the transfer with a write error;
// nothing may be thrown through libcurl.
std::size_t receive_cb(char* data, std::size_t size, std::size_t count, void* target) noexcept {
  auto& download = *static_cast<Download*>(target);
  const std::size_t length = size * count;
  if (length > download.request.max_bytes - download.body.size()) {
    download.too_large = true;
    return 0;
  }
  try {
    download.body.append(data, length);
  } catch (const std::bad_alloc&) {
    download.out_of_memory = true;
    return 0;
  }
  return length;
}

bool configure(Download& download) {
  CURL* easy = download.easy;
  const HttpsRequest& request = download.request;
  download.headers = curl_slist_append(download.headers, ("Accept: " + request.accept).c_str());
  if (download.headers == nullptr) return false;
  bool ok = curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str()) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
            session::use_system_trust(easy) == CURLE_OK &&
            // No proxy is configured for updates, whatever the environment says.
            curl_easy_setopt(easy, CURLOPT_PROXY, "") == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_USERAGENT, request.user_agent.c_str()) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, download.headers) == CURLE_OK &&
            // No Accept-Encoding is sent, and a body compressed all the same
            // stays as it came, so the size cap counts the bytes received.
            curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_bytes)) ==
                CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &receive_cb) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, &download) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, download.error) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            // A large installer may take long, but a stalled transfer ends.
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, 60L) == CURLE_OK;
  if (request.time_limit.count() > 0) {
    ok = ok && curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.time_limit.count())) == CURLE_OK;
  }
  return ok;
}

std::string failure_text(const Download& download, CURLcode result) {
  if (download.too_large || result == CURLE_FILESIZE_EXCEEDED) {
    return "the answer is larger than " + std::to_string(download.request.max_bytes) + " bytes";
  }
  if (download.out_of_memory) return "out of memory";
  std::string description = curl_easy_strerror(result);
  if (download.error[0] != '\0') description += ": " + std::string(download.error);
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
    default: return nullptr;
  }
}

}  // namespace

std::string status_text(long status) {
  const char* phrase = reason_phrase(status);
  return std::to_string(status) + (phrase != nullptr ? std::string(" ") + phrase : std::string());
}

boost::asio::awaitable<Outcome<HttpsAnswer>> https_get(std::shared_ptr<session::CurlEngine> engine,
                                                      HttpsRequest request) {
  const std::string url = request.url;
  auto download = std::make_shared<Download>();
  download->request = std::move(request);
  if (download->easy == nullptr || !configure(*download)) co_return Failure{"the HTTP client could not be created"};
  CURL* easy = download->easy;
  const CURLcode result = co_await engine->perform(download, easy);
  if (result != CURLE_OK) {
    co_return Failure{"error sending request for url (" + url + "): " + failure_text(*download, result)};
  }
  HttpsAnswer answer;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &answer.status);
  answer.body = std::move(download->body);
  co_return answer;
}

}  // namespace zenvaro::updates
