/*
 * Signs the user in through the browser as one coroutine: run registers itself, steps opens the
 * browser and waits for the callback, and finish trades the code for tokens and hands the window
 * over. An empty result from steps or finish ends the run silently, while a text becomes the
 * warning box. The current run's number and cancel signal sit in a guarded record, through which a
 * newer sign-in or a sign-out ends the older run. Work on the window is passed to the shell's main
 * thread.
 */
#include "sign_in/browser_sign_in.hpp"

#include "config/config.hpp"
#include "oauth/loopback_listener.hpp"
#include "oauth/sign_in_wait.hpp"
#include "session/token_pair.hpp"
#include "sign_in/window_handoff.hpp"
#include "state/main_thread.hpp"
#include "support/encoding/tokens.hpp"
#include "window/main_window_ops.hpp"

namespace zenvaro::sign_in {

namespace {

constexpr char failure_prefix[] = "Signing in didn't finish: ";

void show_sign_in_message(AppState& state, std::string text) {
  state.shell.dispatch([&state, text = std::move(text)] {
    shell::MessageBox box;
    box.kind = shell::MessageBox::Kind::warning;
    box.title = "Sign in to Zenvaro";
    box.text = text;
    state.shell.show_message(box, [](bool) {});
  });
}

}  // namespace

BrowserSignIn::BrowserSignIn(AppState& state, session::ServiceClient& client, session::Session& session,
                             window::SiteScripts& site)
    : state_(state),
      client_(client),
      session_(session),
      site_(site),
      tasks_(state.tasks, async::report_to_stderr("a sign-in or sign-out")) {}

BrowserSignIn::Run BrowserSignIn::begin_run() {
  Run run;
  // Counting and replacing happen under one lock, so of two simultaneous starts the later one
  // finds the earlier and cancels it. The signal is fired after the lock is released, which lets
  // whatever it wakes use the record.
  std::optional<Run> previous = runs_->with([&](Runs& runs) {
    run.number = ++runs.started;
    return std::exchange(runs.current, run);
  });
  if (previous) previous->cancel.fire();
  return run;
}

void BrowserSignIn::cancel_running() {
  // The entry stays in place, so the cancelled run still finds itself current when it ends and
  // restores the title.
  std::optional<Run> running = runs_->with([](const Runs& runs) { return runs.current; });
  if (running) running->cancel.fire();
}

void BrowserSignIn::set_title_if_current(std::uint64_t run, std::string title) {
  // The number is compared when the job runs, not when it is queued: if run 2 starts while run 1's
  // title waits in the queue, 2 differs from 1 and the title is left alone. The job holds the
  // shared record and the shell, not this object, which may be gone by then.
  state_.shell.dispatch([runs = runs_, &shell = state_.shell, run, title = std::move(title)] {
    const bool current = runs->with([run](const Runs& known) { return known.current && known.current->number == run; });
    if (current) shell.set_title(title);
  });
}

net::awaitable<std::optional<std::string>> BrowserSignIn::steps(std::uint64_t run, async::OneShot<> cancel,
                                                                std::optional<std::string> provider,
                                                                std::string return_to,
                                                                std::chrono::steady_clock::duration wait_limit) {
  // Must be read before the first co_await; read later, it would miss a sign-out made in between,
  // and finish would install tokens the user had just given up.
  const session::Session::Epoch begun = session_.epoch();
  oauth::LoopbackListener listener(tasks_);
  const auto port = listener.start();
  if (!port) co_return failure_prefix + oauth::SignInError::io_failure(port.error()).text();

  const std::string redirect_uri = "http://127.0.0.1:" + std::to_string(*port) + "/oauth/callback";
  // The verifier stays in this process until the code is exchanged; the browser's address carries
  // only the challenge derived from it.
  const std::string verifier = encoding::random_token(32);
  const std::string expected_state = encoding::random_token(24);
  if (cancel.fired()) co_return std::nullopt;
  const std::string endpoint = co_await oauth::authorize_endpoint(client_, endpoint_cache_);
  const std::string address = oauth::authorization_address(
      endpoint, {redirect_uri, encoding::pkce_challenge(verifier), expected_state, std::move(provider)});

  // A run replaced while it probed opens no browser tab and leaves the
  // title to the run that replaced it.
  if (cancel.fired()) co_return std::nullopt;
  auto open_browser = [&shell = state_.shell, address] { return shell.open_external(address); };
  const std::optional<bool> opened = co_await on_main_thread(state_.shell, std::move(open_browser));
  if (!opened.value_or(false)) co_return failure_prefix + std::string("no application could open the address");
  set_title_if_current(run, signing_in_title);

  const oauth::SignInWait waited = co_await oauth::wait_for_callback(listener, std::move(cancel), expected_state,
                                                                     config::service_origin(), wait_limit);
  listener.stop();
  if (std::holds_alternative<oauth::SignInCancelled>(waited)) co_return std::nullopt;
  if (const auto* error = std::get_if<oauth::SignInError>(&waited)) {
    // Declining on the authorization page is the user's own choice, so it ends without a box, as a
    // cancelled run does.
    if (error->kind == oauth::SignInError::Kind::Refused && error->error == "access_denied") co_return std::nullopt;
    co_return failure_prefix + error->text();
  }

  state_.shell.dispatch([&state = state_] { window::focus_main_window(state); });
  std::string code = std::get<oauth::CallbackCode>(waited).code;
  co_return co_await finish(std::move(code), redirect_uri, verifier, begun, std::move(return_to));
}

net::awaitable<std::optional<std::string>> BrowserSignIn::finish(std::string code, std::string redirect_uri,
                                                                 std::string verifier, session::Session::Epoch begun,
                                                                 std::string return_to) {
  // The cancel signal is no longer watched from here on; a sign-out during the exchange takes
  // effect through the epoch given to install_tokens.
  session::ApiResult<session::TokenPair> tokens =
      co_await session_.exchange_code(std::move(code), std::move(redirect_uri), std::move(verifier));
  if (!tokens) co_return failure_prefix + tokens.error().text();
  // A sign-out since this run began wins: the tokens are dropped.
  const bool installed = co_await session_.install_tokens(std::move(*tokens), begun);
  if (!installed) co_return std::nullopt;
  // The tokens are already installed here, so a text from the hand-off reports a problem with the
  // window while the desktop session stays signed in.
  co_return co_await window_handoff(state_, client_, session_, site_, std::move(return_to));
}

net::awaitable<void> BrowserSignIn::run(std::optional<std::string> provider, std::string return_to,
                                        std::chrono::steady_clock::duration wait_limit) {
  Run run = begin_run();
  const std::uint64_t number = run.number;
  const std::optional<std::string> message =
      co_await steps(number, std::move(run.cancel), std::move(provider), std::move(return_to), wait_limit);
  // Only the run that is still current clears the entry and resets the title. If run 2 has
  // replaced run 1, run 1 sees number 2 and leaves both alone.
  const bool current = runs_->with([number](Runs& runs) {
    if (!runs.current || runs.current->number != number) return false;
    runs.current.reset();
    return true;
  });
  if (current) {
    state_.shell.dispatch([&shell = state_.shell] { shell.set_title("Zenvaro"); });
  }
  if (message) show_sign_in_message(state_, *message);
}

void BrowserSignIn::start(std::optional<std::string> provider, std::string return_to) {
  static_cast<void>(tasks_.spawn(run(std::move(provider), std::move(return_to), oauth::sign_in_wait_limit)));
}

net::awaitable<void> BrowserSignIn::sign_out() {
  cancel_running();
  co_await session_.sign_out();
}

void BrowserSignIn::start_sign_out() { static_cast<void>(tasks_.spawn(sign_out())); }

net::awaitable<void> BrowserSignIn::sign_out_window() {
  // The site's form is asked for first but not waited for, so the desktop session ends even if the
  // page is slow to load.
  log_out_window(site_);
  co_await sign_out();
}

void BrowserSignIn::start_sign_out_window() { static_cast<void>(tasks_.spawn(sign_out_window())); }

}  // namespace zenvaro::sign_in
