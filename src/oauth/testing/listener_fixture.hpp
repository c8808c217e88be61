#pragma once

// Runs a real loopback listener on the asynchronous runtime the way a
// waiting sign-in does: started, its accept loop raced against a stop
// signal, then stopped. Tests talk to it over TCP and take its outcomes.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/system/error_code.hpp>

#include "oauth/loopback_listener.hpp"
#include "oauth/testing/waiting_sign_in.hpp"
#include "support/async/first_of.hpp"
#include "support/async/one_shot.hpp"
#include "support/async/runtime.hpp"
#include "support/async/task_group.hpp"
#include "support/async/test_support.hpp"

namespace zenvaro::oauth::testing {

namespace net = boost::asio;

// How the accept loop ended: by the stop signal, or with its own failure.
struct LoopEnd {
  bool stopped = false;
  boost::system::error_code failure;
};

// What waiting for an outcome gave.
struct Taken {
  bool waited_out = false;                 // nothing came within the limit
  std::optional<CallbackOutcome> outcome;  // empty and not waited out: the listener stopped
};

inline net::awaitable<void> serve(LoopbackListener* listener, std::string state, std::string issuer,
                                  async::OneShot<> stop, std::shared_ptr<std::promise<LoopEnd>> ended) {
  auto accepting = listener->accept_loop(std::move(state), std::move(issuer));
  auto stopping = stop.wait();
  auto first = co_await async::first_of(std::move(accepting), std::move(stopping));
  listener->stop();
  ended->set_value(first.index() == 0 ? LoopEnd{false, std::get<0>(first)} : LoopEnd{true, {}});
}

inline net::awaitable<void> take_outcome(LoopbackListener* listener, std::chrono::milliseconds limit,
                                         std::shared_ptr<std::promise<Taken>> taken) {
  auto popping = listener->next_outcome();
  auto waiting = async::sleep_for(limit);
  auto first = co_await async::first_of(std::move(popping), std::move(waiting));
  taken->set_value(first.index() == 0 ? Taken{false, std::move(std::get<0>(first))} : Taken{true, std::nullopt});
}

class ListenerFixture : public ::testing::Test {
 protected:
  explicit ListenerFixture(std::chrono::milliseconds head_time_limit = request_head_time_limit)
      : listener_(connections_, head_time_limit) {}

  void SetUp() override {
    const boost::system::result<std::uint16_t> started = listener_.start();
    ASSERT_TRUE(started) << started.error().message();
    port_ = *started;
    auto ended = std::make_shared<std::promise<LoopEnd>>();
    loop_ended_ = ended->get_future();
    auto serving = serve(&listener_, std::string(waiting_state), std::string(waiting_issuer), stop_, ended);
    runtime_.spawn(std::move(serving), failures_.handler());
  }

  void TearDown() override {
    stop_listener();
    EXPECT_TRUE(failures_.messages().empty());
  }

  // Ends the wait as a sign-in does; how the accept loop had ended.
  LoopEnd stop_listener() {
    stop_.fire();
    if (!ended_ && loop_ended_.valid()) {
      if (loop_ended_.wait_for(std::chrono::seconds(10)) == std::future_status::ready) {
        ended_ = loop_ended_.get();
      } else {
        ADD_FAILURE() << "the accept loop did not end";
        // Nothing may run on the listener once it is gone.
        runtime_.join();
        ended_ = LoopEnd{};
      }
    }
    return ended_.value_or(LoopEnd{});
  }

  Taken next_outcome(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    auto taken = std::make_shared<std::promise<Taken>>();
    std::future<Taken> result = taken->get_future();
    auto taking = take_outcome(&listener_, limit, taken);
    runtime_.spawn(std::move(taking), failures_.handler());
    return result.get();
  }

  async::testing::Failures failures_;
  async::Runtime runtime_;
  // The connections' owner, as the sign-in's group is.
  async::TaskGroup connections_{runtime_.executor(), failures_.handler()};
  LoopbackListener listener_;
  std::uint16_t port_ = 0;

 private:
  async::OneShot<> stop_;
  std::future<LoopEnd> loop_ended_;
  std::optional<LoopEnd> ended_;
};

}  // namespace zenvaro::oauth::testing
