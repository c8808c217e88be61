#pragma once

// The desktop's proxy settings for the service, asked of GIO's resolver on a
// thread of its own: a slow resolver (a proxy script fetched over the
// network, say) holds up no other work, a request waits for it at most
// proxy_lookup_limit and then goes direct, and each origin's answer is kept
// for a minute, so most requests ask nothing at all.

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>

#include "support/async/one_shot.hpp"

namespace zenvaro::session {

inline constexpr auto proxy_lookup_limit = std::chrono::seconds(3);
inline constexpr auto proxy_answer_lifetime = std::chrono::seconds(60);

class ProxyLookup {
 public:
  ProxyLookup() = default;
  ProxyLookup(const ProxyLookup&) = delete;
  ProxyLookup& operator=(const ProxyLookup&) = delete;

  // The proxy for `address` as libcurl takes it, or nothing for a direct
  // connection (also when the resolver has not answered in time; its late
  // answer serves the next requests).
  [[nodiscard]] boost::asio::awaitable<std::optional<std::string>> proxy_for(std::string address);

 private:
  using Answer = std::optional<std::string>;
  struct Entry {
    Answer proxy;
    std::chrono::steady_clock::time_point fresh_until{};
    std::optional<async::OneShot<Answer>> pending;
  };

  // The answer in store while it is fresh, else the lookup that brings it.
  [[nodiscard]] std::variant<Answer, async::OneShot<Answer>> answer_or_lookup(const std::string& origin,
                                                                              const std::string& address);

  std::mutex mutex_;
  std::map<std::string, Entry> entries_;  // by origin, with mutex_
  // Last, so that it is joined before the entries go.
  boost::asio::thread_pool thread_{1};
};

}  // namespace zenvaro::session
