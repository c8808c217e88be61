/*
 * Signs the user in through the system browser, using an OAuth authorization code with PKCE and a
 * listener on the loopback interface. A run takes over the shared cancel slot, opens the browser,
 * waits for the callback, trades the code for tokens, installs them in the session and hands over
 * to the window. The steps run as a task on the worker threads, and work on the window or its menu
 * is dispatched to the shell. They return a sentence for the warning dialog, or nothing when there
 * is nothing to tell the user.
 */
#include "app/browser_sign_in.hpp"

#include "app/main_thread.hpp"
#include "app/main_window.hpp"
#include "app/menu.hpp"
#include "app/window_handoff.hpp"
#include "config/config.hpp"
#include "oauth/authorize_endpoint.hpp"
#include "oauth/loopback_listener.hpp"
#include "oauth/sign_in_wait.hpp"
#include "session/token_pair.hpp"
#include "support/async/runtime.hpp"
#include "support/encoding/tokens.hpp"

namespace zenvaro::app {

namespace {

using shell::main_window_label;

constexpr char failure_prefix[] = "Signing in didn't finish: ";

// The window is looked up when the dispatched function runs, not when it is queued, because it may
// have closed in between. The title is moved into the function, so the caller's string need not
// outlive the call.
void set_main_title(AppState& state, std::string title) {
  state.shell.dispatch([&state, title = std::move(title)] {
    if (state.shell.has_window(main_window_label)) state.shell.set_title(main_window_label, title);
  });
}

// The box only informs, so its answer is ignored.
void show_sign_in_message(AppState& state, std::string text) {
  state.shell.dispatch([&state, text = std::move(text)] {
    shell::MessageBox box;
    box.kind = shell::MessageBox::Kind::warning;
    box.title = "Sign in to Zenvaro";
    box.text = text;
    state.shell.show_message(box, [](bool) {});
  });
}

// Puts this run's cancel signal in place and ends the run it replaces.
async::OneShot<> register_sign_in(AppState& state) {
  // Copies of a OneShot have to share one signal: one copy goes into the slot and another to the
  // caller, and firing the first must end the caller's wait.
  async::OneShot<> cancel;
  // Taking the old signal out and putting the new one in happens under one lock, so of two
  // sign-ins started together the later one always finds and ends the earlier.
  std::optional<async::OneShot<>> previous = state.sign_in_cancel.with([&](std::optional<async::OneShot<>>& slot) {
    std::optional<async::OneShot<>> replaced = std::move(slot);
    slot = cancel;
    return replaced;
  });
  // Fired after the lock is released, so that code woken by it can use the slot without meeting a
  // held mutex.
  if (previous) previous->fire();
  return cancel;
}

// The tokens of the code exchange, or why it failed.
net::awaitable<session::ApiResult<session::TokenPair>> exchange_code(session::ServiceClient& client, std::string code,
                                                                     std::string redirect_uri,
                                                                     std::string verifier) {
  std::vector<std::string> paths = {"/oauth/token", "/v1/oauth/token"};
  // The redirect address must be the one sent in the authorization request, and the verifier the
  // one its challenge was made from, or the exchange is refused.
  url::FormPairs fields = {{"grant_type", "authorization_code"},
                           {"client_id", std::string(session::oauth_client_id)},
                           {"code", std::move(code)},
                           {"redirect_uri", std::move(redirect_uri)},
                           {"code_verifier", std::move(verifier)}};
  const session::ApiResult<session::HttpAnswer> answer = co_await client.post_form(std::move(paths), std::move(fields));
  // A failed request is passed on as well, so the caller has a single result to check for
  // transport and token errors.
  co_return session::token_pair_from(answer);
}

// Everything from the listener to the hand-off; the sentence for the
// dialog, or nothing.
net::awaitable<std::optional<std::string>> sign_in_steps(AppState& state, async::OneShot<> cancel,
                                                         std::optional<std::string> provider, std::string return_to,
                                                         std::chrono::steady_clock::duration wait_limit) {
  // Started before the address is built, because the redirect address contains the port the
  // listener was given.
  oauth::LoopbackListener listener(state.tasks);
  const auto port = listener.start();
  if (!port) co_return failure_prefix + oauth::SignInError::io_failure(port.error()).text();

  const std::string redirect_uri = "http://127.0.0.1:" + std::to_string(*port) + "/oauth/callback";
  // The verifier stays in this process until the exchange; the browser's address carries only its
  // challenge. The second token goes out with the request and must come back in the callback,
  // which ties the answer to this run.
  const std::string verifier = encoding::random_token(32);
  const std::string expected_state = encoding::random_token(24);
  const std::string endpoint = co_await oauth::authorize_endpoint(*state.service_client, state.authorize_endpoint_cache);
  const std::string address = oauth::authorization_address(
      endpoint, {redirect_uri, encoding::pkce_challenge(verifier), expected_state, std::move(provider)});

  // Capturing the local address by reference works because this coroutine stays suspended, with
  // its locals alive, until the call has finished on the main thread.
  auto open_browser = [&state, &address] { return state.shell.open_external(address); };
  const bool opened = co_await on_main_thread(state.shell, std::move(open_browser));
  if (!opened) co_return failure_prefix + std::string("no application could open the address");
  // Set only once the browser has opened; browser_sign_in puts the plain title back after these
  // steps return.
  set_main_title(state, signing_in_title);

  const oauth::SignInWait waited =
      co_await oauth::wait_for_callback(listener, std::move(cancel), expected_state, config::service_origin(), wait_limit);
  // One outcome is all this run needs, so the port is closed before the code is used.
  listener.stop();
  // A cancelled run ends silently: a newer sign-in may have replaced it, and a dialog would only
  // get in the way of that one.
  if (std::holds_alternative<oauth::SignInCancelled>(waited)) co_return std::nullopt;
  if (const auto* error = std::get_if<oauth::SignInError>(&waited)) {
    // "access_denied" means that consent was refused in the browser, which the user already knows;
    // other errors are shown.
    if (error->kind == oauth::SignInError::Kind::Refused && error->error == "access_denied") co_return std::nullopt;
    co_return failure_prefix + error->text();
  }

  state.shell.dispatch([&state] { focus_main_window(state); });
  // Cancellation and errors have returned above, so the code is what remains; std::get would throw
  // for any other alternative.
  std::string code = std::get<oauth::CallbackCode>(waited).code;
  session::ApiResult<session::TokenPair> tokens =
      co_await exchange_code(*state.service_client, std::move(code), redirect_uri, verifier);
  if (!tokens) co_return failure_prefix + tokens.error().text();

  // Awaited before the poller is started, since a poller that finds nobody signed in at its check
  // ends and clears the menu mark.
  co_await state.session->install_tokens(std::move(*tokens));
  state.shell.dispatch([&state] { set_alerts_checked(state, true); });
  // The action may be empty, and calling an empty std::function throws. If a poller is already
  // running, the extra start ends at once.
  if (state.actions.run_alert_poller) state.actions.run_alert_poller();
  // The hand-off's own message, if it has one, becomes the result of the whole sign-in.
  co_return co_await window_handoff(state, std::move(return_to));
}

// Returns at once while the sign-in goes on as a task. The strings are moved into the coroutine,
// but the state is held by reference and must outlive it.
void start_browser_sign_in(AppState& state, std::optional<std::string> provider, std::string return_to) {
  async::spawn(state.tasks, browser_sign_in(state, std::move(provider), std::move(return_to), oauth::sign_in_wait_limit),
               {});
}

void start_sign_out_window(AppState& state) { async::spawn(state.tasks, sign_out_window(state), {}); }

}  // namespace

// Registering comes first, so an older run is told to stop before this one opens its listener. The
// title is reset whether the steps succeeded, failed or were cancelled, and the dialog follows
// only if they returned a sentence.
net::awaitable<void> browser_sign_in(AppState& state, std::optional<std::string> provider, std::string return_to,
                                     std::chrono::steady_clock::duration wait_limit) {
  async::OneShot<> cancel = register_sign_in(state);
  const std::optional<std::string> message =
      co_await sign_in_steps(state, std::move(cancel), std::move(provider), std::move(return_to), wait_limit);
  set_main_title(state, "Zenvaro");
  if (message) show_sign_in_message(state, *message);
}

// Fills in two of the account actions and leaves the others as they are. The stored functions
// refer to the state that holds them, so it must stay at the same place in memory.
void install_sign_in_actions(AppState& state) {
  state.actions.browser_sign_in = [&state](std::optional<std::string> provider, std::string return_to) {
    start_browser_sign_in(state, std::move(provider), std::move(return_to));
  };
  state.actions.sign_out_window = [&state] { start_sign_out_window(state); };
}

}  // namespace zenvaro::app
