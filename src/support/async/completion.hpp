#pragma once

// A task asking the main thread for an answer. The task posts a question to
// the main thread; the question receives a Completion and fires it, at once
// or later from a callback (a script result, the cookie list). The task
// awaits the answer without blocking a worker. When every copy of the
// Completion is dropped without an answer, the task learns at once that none
// will come.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "support/async/first_of.hpp"
#include "support/async/one_shot.hpp"

namespace zenvaro::async {

namespace net = boost::asio;

// Runs a job on the main thread later; callable from any thread (the window
// shell's dispatch).
using MainThreadPost = std::function<void(std::function<void()>)>;

template <typename T>
class Completion {
 public:
  // Answers the question. Only the first answer counts: later ones, from
  // this copy or another, change nothing and report false.
  bool complete(T value) const { return responder_->answer.fire(std::optional<T>(std::move(value))); }

 private:
  template <typename U>
  friend net::awaitable<std::optional<U>> ask_main_thread(MainThreadPost, std::function<void(Completion<U>)>,
                                                          std::chrono::steady_clock::duration);

  struct Responder {
    explicit Responder(OneShot<std::optional<T>> answer) : answer(std::move(answer)) {}
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;
    // The last copy is gone: if nobody answered, nobody will.
    ~Responder() { answer.fire(std::nullopt); }
    OneShot<std::optional<T>> answer;
  };

  explicit Completion(OneShot<std::optional<T>> answer)
      : responder_(std::make_shared<Responder>(std::move(answer))) {}

  std::shared_ptr<Responder> responder_;
};

// Posts `question` to the main thread and waits for its answer: nothing when
// the Completion was dropped unanswered, or when `limit` passed first. Every
// wait has a limit; the caller's executor must be a strand (see first_of.hpp).
// After the limit the task goes on while the question may still run, so
// the question owns what it uses.
template <typename T>
net::awaitable<std::optional<T>> ask_main_thread(MainThreadPost post, std::function<void(Completion<T>)> question,
                                                 std::chrono::steady_clock::duration limit) {
  OneShot<std::optional<T>> answer;
  post([question = std::move(question), completion = Completion<T>(answer)] { question(completion); });
  auto first = co_await first_of(answer.wait(), sleep_for(limit));
  if (first.index() != 0) co_return std::nullopt;
  co_return std::move(std::get<0>(first));
}

}  // namespace zenvaro::async
