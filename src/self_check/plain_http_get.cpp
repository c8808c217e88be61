#include "self_check/plain_http_get.hpp"

#include <curl/curl.h>

#include <new>

#include "session/curl_engine.hpp"

namespace zenvaro::self_check {

namespace {

// The easy handle and what its options point at.
struct Get {
  Get() : easy(curl_easy_init()) {}
  Get(const Get&) = delete;
  Get& operator=(const Get&) = delete;
  ~Get() { curl_easy_cleanup(easy); }

  CURL* easy;
  std::string address;
  std::string body;
};

// Nothing may be thrown through libcurl: running out of memory ends the
// transfer as a write error instead.
std::size_t append_cb(char* data, std::size_t size, std::size_t count, void* target) noexcept {
  try {
    static_cast<Get*>(target)->body.append(data, size * count);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return size * count;
}

}  // namespace

boost::asio::awaitable<std::optional<std::string>> plain_http_get(std::shared_ptr<session::CurlEngine> engine,
                                                                  std::string address, std::chrono::seconds limit) {
  auto get = std::make_shared<Get>();
  if (!engine || get->easy == nullptr) co_return std::nullopt;
  get->address = std::move(address);
  CURL* easy = get->easy;
  const bool configured =
      curl_easy_setopt(easy, CURLOPT_URL, get->address.c_str()) == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &append_cb) == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_WRITEDATA, get.get()) == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limit.count() * 1000)) == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
  if (!configured) co_return std::nullopt;
  if (co_await engine->perform(get, easy) != CURLE_OK) co_return std::nullopt;
  co_return std::move(get->body);
}

}  // namespace zenvaro::self_check
