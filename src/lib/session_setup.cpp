/*
 * Opens the session in two steps, so that the slow token read overlaps with other start-up work.
 * load_refresh_token creates the store and posts the read; open_session dereferences that store
 * and waits for the answer, so it must come second. It then installs the actions that need a
 * session.
 */
#include "lib/session_setup.hpp"

#include <future>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>

#include "app/alerts/alert_poller.hpp"
#include "app/browser_sign_in.hpp"

namespace zenvaro::lib {

namespace {

namespace net = boost::asio;

// Both parameters are taken by value, so they live in the coroutine for as long as the sign-out is
// suspended.
net::awaitable<void> sign_out_then(session::Session* session, std::function<void()> done) {
  co_await session->sign_out();
  done();
}

}  // namespace

std::future<std::optional<std::string>> load_refresh_token(app::AppState& state, async::Runtime& runtime) {
  state.refresh_tokens = std::make_unique<session::RefreshTokenStore>(state.shell, state.self_check != nullptr);
  // Shared with the posted job, which may still be running after this function has returned.
  auto loaded = std::make_shared<std::promise<std::optional<std::string>>>();
  std::future<std::optional<std::string>> refresh_token = loaded->get_future();
  // The job holds a plain pointer to the store, so state.refresh_tokens must not be replaced or
  // reset before the read ends.
  boost::asio::post(runtime.blocking_executor(),
                    [loaded, store = state.refresh_tokens.get()] { loaded->set_value(store->load()); });
  return refresh_token;
}

bool open_session(app::AppState& state, async::Runtime& runtime,
                  std::future<std::optional<std::string>> refresh_token) {
  state.service_client = session::ServiceClient::create(runtime.executor(), runtime.blocking_executor());
  if (!state.service_client) return false;
  // The window's menu needs the answer, so start-up waits for it here.
  state.session = std::make_unique<session::Session>(*state.service_client, *state.refresh_tokens, state.signed_in,
                                                     runtime.blocking_executor(), state.now, refresh_token.get());

  // The session pointer is read when the action is called, not when it is installed.
  state.actions.sign_out = [&state](std::function<void()> done) {
    async::spawn(state.tasks, sign_out_then(state.session.get(), std::move(done)), {});
  };
  app::install_sign_in_actions(state);
  state.actions.run_alert_poller = [&state] { app::alerts::run_alert_poller(state); };
  return true;
}

}  // namespace zenvaro::lib
