#pragma once

// Parked completion handlers shared by the asynchronous primitives. An owner
// keeps a WaitList per kind of waiter behind its own std::mutex; a parked
// waiter can be taken out by its owner (to complete it) or by its own
// cancellation slot (to abort it), whichever comes first. Completions are
// always posted to the handler's executor, never run inline, so an owner may
// complete waiters without fear of re-entering itself.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <boost/asio/append.hpp>
#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/cancellation_type.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/system/error_code.hpp>

namespace zenvaro::async::detail {

namespace net = boost::asio;
using boost::system::error_code;

// A waiter whose completion signature is void(error_code, Values...).
template <typename... Values>
class Parked {
 public:
  Parked() = default;
  Parked(const Parked&) = delete;
  Parked& operator=(const Parked&) = delete;
  virtual ~Parked() = default;

  // Posts the handler with the result; call once.
  virtual void complete(error_code ec, Values... values) = 0;
};

template <typename Handler, typename... Values>
class ParkedHandler final : public Parked<Values...> {
 public:
  explicit ParkedHandler(Handler handler)
      : work_(net::prefer(net::get_associated_executor(handler), net::execution::outstanding_work.tracked)),
        handler_(std::move(handler)) {}

  void complete(error_code ec, Values... values) override {
    net::post(work_, net::append(std::move(handler_), ec, std::move(values)...));
  }

 private:
  // A parked waiter counts as outstanding work, as a pending socket read
  // does: the context does not run dry while someone still waits.
  std::decay_t<decltype(net::prefer(std::declval<net::associated_executor_t<Handler>>(),
                                    net::execution::outstanding_work.tracked))>
      work_;
  Handler handler_;
};

template <typename... Values, typename Handler>
std::unique_ptr<Parked<Values...>> make_parked(Handler&& handler) {
  return std::make_unique<ParkedHandler<std::decay_t<Handler>, Values...>>(std::forward<Handler>(handler));
}

// Completes a handler that did not need to wait, still by posting it.
template <typename... Values, typename Handler>
void complete_now(Handler&& handler, error_code ec, Values... values) {
  make_parked<Values...>(std::forward<Handler>(handler))->complete(ec, std::move(values)...);
}

// FIFO of waiters, each with a payload the owner hands over on completion
// (the value a blocked producer wants to enqueue, for instance). Not locked
// itself: the owner's mutex guards it.
template <typename Payload, typename... Values>
class WaitList {
 public:
  struct Entry {
    std::uint64_t id;
    Payload payload;
    std::unique_ptr<Parked<Values...>> waiter;
  };

  WaitList() = default;
  WaitList(const WaitList&) = delete;
  WaitList& operator=(const WaitList&) = delete;

  // Waiters still parked when their owner goes away learn it as an abort.
  ~WaitList() {
    for (Entry& entry : entries_) abort(entry);
  }

  std::uint64_t add(Payload payload, std::unique_ptr<Parked<Values...>> waiter) {
    const std::uint64_t id = next_id_++;
    entries_.push_back(Entry{id, std::move(payload), std::move(waiter)});
    return id;
  }

  [[nodiscard]] bool empty() const { return entries_.empty(); }

  [[nodiscard]] std::optional<Entry> take_front() {
    if (entries_.empty()) return std::nullopt;
    Entry entry = std::move(entries_.front());
    entries_.pop_front();
    return entry;
  }

  [[nodiscard]] std::optional<Entry> take(std::uint64_t id) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->id == id) {
        Entry entry = std::move(*it);
        entries_.erase(it);
        return entry;
      }
    }
    return std::nullopt;
  }

  [[nodiscard]] std::deque<Entry> take_all() { return std::exchange(entries_, {}); }

  static void abort(Entry& entry) { entry.waiter->complete(net::error::operation_aborted, Values{}...); }

 private:
  std::deque<Entry> entries_;
  std::uint64_t next_id_ = 0;
};

// Installed in a parked waiter's cancellation slot. It holds the owner weakly
// and finds the waiter by id, so a signal emitted after the waiter completed
// (or after the owner died) finds nothing and does nothing.
template <typename State, typename Payload, typename... Values>
class CancelHook {
 public:
  using List = WaitList<Payload, Values...>;

  CancelHook(std::weak_ptr<State> state, List State::*list, std::uint64_t id)
      : state_(std::move(state)), list_(list), id_(id) {}

  void operator()(net::cancellation_type_t type) {
    if (type == net::cancellation_type::none) return;
    const std::shared_ptr<State> state = state_.lock();
    if (!state) return;
    std::unique_lock lock(state->mutex);
    std::optional<typename List::Entry> entry = (state.get()->*list_).take(id_);
    lock.unlock();
    if (entry) List::abort(*entry);
  }

 private:
  std::weak_ptr<State> state_;
  List State::*list_;
  std::uint64_t id_;
};

// Parks `handler` on the owner's `list`. The caller holds the owner's mutex:
// the waiter cannot be completed before its cancellation hook is in place.
template <typename State, typename Payload, typename... Values, typename Handler>
void park(const std::shared_ptr<State>& state, WaitList<Payload, Values...> State::*list, Payload payload,
          Handler&& handler) {
  auto slot = net::get_associated_cancellation_slot(handler);
  const std::uint64_t id =
      (state.get()->*list).add(std::move(payload), make_parked<Values...>(std::forward<Handler>(handler)));
  if (slot.is_connected()) slot.template emplace<CancelHook<State, Payload, Values...>>(state, list, id);
}

}  // namespace zenvaro::async::detail
