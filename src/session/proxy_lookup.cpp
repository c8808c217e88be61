/*
 * Finds the proxy for an address through a per-origin cache that concurrent requests share.
 * proxy_for asks answer_or_lookup for either a stored answer or a running lookup, and waits on the
 * latter with a time limit. The resolver call runs on the pool's single thread, which fills the
 * entry under mutex_ and then wakes the waiters. Giving up a wait does not cancel the lookup.
 */
#include "session/proxy_lookup.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "session/system_proxy.hpp"
#include "support/async/first_of.hpp"
#include "support/url/url.hpp"

namespace zenvaro::session {

namespace net = boost::asio;

namespace {

using Answer = std::optional<std::string>;

// Runs on a strand of its own: first_of needs one, and the caller may not
// be on a strand.
net::awaitable<Answer> wait_at_most(async::OneShot<Answer> lookup, std::chrono::steady_clock::duration limit) {
  auto first = co_await async::first_of(lookup.wait(), async::sleep_for(limit));
  if (first.index() == 0) co_return std::get<0>(std::move(first));
  co_return std::nullopt;
}

}  // namespace

std::variant<Answer, async::OneShot<Answer>> ProxyLookup::answer_or_lookup(const std::string& origin,
                                                                            const std::string& address) {
  const std::lock_guard lock(mutex_);
  Entry& entry = entries_[origin];
  // Freshness is judged by time alone, so a stored "no proxy" counts as an answer too.
  if (std::chrono::steady_clock::now() < entry.fresh_until) return entry.proxy;
  // Requests that come during a lookup join it. If one begins at 0 s and is answered at 5 s, a
  // request from 0 s gets nothing at 3 s, one from 4 s gets the answer at 5 s, and the answer
  // stays fresh until 65 s.
  if (entry.pending) return *entry.pending;
  async::OneShot<Answer> lookup;
  entry.pending = lookup;
  // post never runs the task inside this call, so the task can lock mutex_ although it is held
  // here.
  net::post(thread_, [this, origin, address, lookup]() mutable {
    Answer proxy = system_proxy_for(address);
    {
      const std::lock_guard answered(mutex_);
      Entry& done = entries_[origin];
      done.proxy = proxy;
      done.fresh_until = std::chrono::steady_clock::now() + proxy_answer_lifetime;
      done.pending.reset();
    }
    lookup.fire(std::move(proxy));
  });
  return lookup;
}

net::awaitable<Answer> ProxyLookup::proxy_for(std::string address) {
  const auto parsed = url::parse(address);
  const std::string origin = parsed ? parsed->origin() : address;
  auto known = answer_or_lookup(origin, address);
  if (known.index() == 0) co_return std::get<0>(std::move(known));
  auto strand = net::make_strand(co_await net::this_coro::executor);
  co_return co_await net::co_spawn(strand, wait_at_most(std::get<1>(std::move(known)), proxy_lookup_limit),
                                   net::use_awaitable);
}

}  // namespace zenvaro::session
