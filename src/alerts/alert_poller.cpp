#include "alerts/alert_poller.hpp"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <utility>

#include "alerts/alert_notification.hpp"
#include "alerts/seen_map.hpp"
#include "state/main_thread.hpp"
#include "support/async/first_of.hpp"
#include "support/exception_text.hpp"

namespace zenvaro::alerts {
namespace {

namespace net = boost::asio;
using session::ApiError;

// What one poller carries from poll to poll.
struct PollerMemory {
  std::optional<std::filesystem::path> seen_file;
  // Absent until a baseline exists (see newly_fired).
  std::optional<SeenMap> seen;
};

net::awaitable<std::optional<std::filesystem::path>> seen_file_path(shell::Shell& shell) {
  auto ask = on_main_thread(shell, [&shell] { return shell.data_dir(); });
  const std::optional<std::filesystem::path> folder = co_await std::move(ask);
  if (!folder || folder->empty()) co_return std::nullopt;
  co_return *folder / seen_file_name;
}

// The first event's message; nothing when the id is not plain, the request
// failed, or there is no such message.
net::awaitable<std::optional<std::string>> alert_message(session::ServiceClient& client, std::string access_token,
                                                         std::string id) {
  if (!is_plain_alert_id(id)) co_return std::nullopt;
  auto request = client.get_json<AlertEvents>(alert_events_path(id), std::move(access_token),
                                              session::AnswerKind::alert_events, &decode_alert_events);
  session::ApiResult<AlertEvents> events = co_await std::move(request);
  if (!events || events->items.empty()) co_return std::nullopt;
  co_return std::move(events->items.front().message);
}

net::awaitable<void> poll(shell::Shell& shell, session::ServiceClient& client, session::Session& session,
                          std::string access_token, PollerMemory& memory) {
  auto request = client.get_json<AlertList>(alert_list_path, access_token, session::AnswerKind::alert_list,
                                            &decode_alert_list);
  session::ApiResult<AlertList> list = co_await std::move(request);
  if (!list) {
    // The access token was refused: the next poll gets a fresh one.
    if (list.error().kind == ApiError::Kind::SignedOut) co_await session.forget_access_token();
    co_return;
  }
  const std::vector<Alert>& alerts = list->items;
  for (const std::size_t index : newly_fired(memory.seen, alerts)) {
    auto asked = alert_message(client, access_token, alerts[index].id);
    std::optional<std::string> message = co_await std::move(asked);
    auto shown = show_alert_notification(shell, alerts[index], std::move(message));
    co_await std::move(shown);
  }
  SeenMap next = seen_map_of(alerts);
  // A failed save keeps the poller going on what it has in memory.
  if (memory.seen_file) static_cast<void>(save_seen_map(*memory.seen_file, next));
  memory.seen = std::move(next);
}

// Gets an access token and polls with it; true when the session has ended.
net::awaitable<bool> poll_once(shell::Shell& shell, session::ServiceClient& client, session::Session& session,
                               PollerMemory& memory) {
  auto asked = session.access_token();
  session::ApiResult<std::string> token = co_await std::move(asked);
  if (!token && token.error().kind == ApiError::Kind::SignedOut) co_return true;
  if (token) {
    auto polled = poll(shell, client, session, std::move(*token), memory);
    co_await std::move(polled);
  }
  co_return false;
}

}  // namespace

bool is_plain_alert_id(const std::string& id) {
  for (const char c : id) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (!plain) return false;
  }
  return true;
}

std::string alert_events_path(const std::string& id) { return std::string(alert_list_path) + "/" + id + "/events"; }

net::awaitable<void> timer_wait(std::chrono::seconds duration) { co_await async::sleep_for(duration); }

AlertPoller::AlertPoller(AppState& state, session::ServiceClient& client, session::Session& session, PollerWait wait)
    : state_(state),
      client_(client),
      session_(session),
      wait_(std::move(wait)),
      tasks_(state.tasks, async::report_to_stderr("the price-alert poller")) {}

void AlertPoller::follow(bool signed_in) {
  if (signed_in) {
    start();
    return;
  }
  signed_out_.with([](async::OneShot<>& signal) { signal.fire(); });
}

boost::asio::awaitable<void> AlertPoller::run(PollerWait wait) {
  if (state_.self_check()) co_return;
  if (running_.exchange(true)) co_return;
  for (;;) {
    co_await poll_while_signed_in(wait);
    running_ = false;
    // A sign-in that came after the loop's last look found no poller
    // running and started none: this one goes on for it.
    if (!session_.signed_in() || running_.exchange(true)) break;
  }
}

boost::asio::awaitable<bool> AlertPoller::wait_signed_in(PollerWait& wait, std::chrono::seconds duration,
                                                         async::OneShot<> signed_out) {
  auto waiting = wait(duration);
  auto ending = signed_out.wait();
  const auto first = co_await async::first_of(std::move(waiting), std::move(ending));
  co_return first.index() == 0;
}

boost::asio::awaitable<void> AlertPoller::poll_while_signed_in(PollerWait& wait) {
  // Made before the look at the session: a sign-out after that look fires it.
  async::OneShot<> signed_out = signed_out_.with([](async::OneShot<>& signal) {
    if (signal.fired()) signal = async::OneShot<>();
    return signal;
  });
  if (!session_.signed_in()) co_return;
  PollerMemory memory;
  memory.seen_file = co_await seen_file_path(state_.shell);
  if (memory.seen_file) memory.seen = load_seen_map(*memory.seen_file);

  auto first = wait_signed_in(wait, first_poll_delay, signed_out);
  if (!co_await std::move(first)) co_return;
  while (session_.signed_in()) {
    // A fault in one poll ends that poll, not the poller.
    bool ended = false;
    std::exception_ptr error;
    try {
      ended = co_await poll_once(state_.shell, client_, session_, memory);
    } catch (...) {
      error = std::current_exception();
    }
    if (error) std::fprintf(stderr, "Zenvaro: a price-alert poll failed: %s\n", exception_text(error).c_str());
    if (ended) break;
    auto pause = wait_signed_in(wait, poll_interval, signed_out);
    if (!co_await std::move(pause)) break;
  }
}

void AlertPoller::start() { start(wait_); }

void AlertPoller::start(PollerWait wait) { static_cast<void>(tasks_.spawn(run(std::move(wait)))); }

}  // namespace zenvaro::alerts
