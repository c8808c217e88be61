#pragma once

// Sign-in through the user's browser (OAuth 2.0 authorization code with
// PKCE, RFC 7636, for a native application with a loopback redirect, RFC
// 8252): the authorization page opens in the default browser, the browser
// comes back to a listener on 127.0.0.1, the code is exchanged for tokens,
// and the window's page is signed in too. Whatever did not work ends in one
// "Sign in to Zenvaro" warning box that the run never waits for. The
// sign-outs live here too, as they must end a sign-in that is running. The
// session announces what they change; nothing here writes the menu.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "oauth/authorize_endpoint.hpp"
#include "session/service_client.hpp"
#include "session/session.hpp"
#include "state/app_state.hpp"
#include "support/async/one_shot.hpp"
#include "support/async/task_group.hpp"
#include "window/site_scripts.hpp"

namespace zenvaro::sign_in {

namespace net = boost::asio;

inline constexpr char signing_in_title[] = "Zenvaro \xc2\xb7 finish signing in in your browser";

class BrowserSignIn {
 public:
  BrowserSignIn(AppState& state, session::ServiceClient& client, session::Session& session,
                window::SiteScripts& site);

  // Starts a sign-in as a task; one that is running ends quietly.
  void start(std::optional<std::string> provider, std::string return_to);
  // One whole sign-in. `wait_limit` is how long it waits for the browser;
  // the program always waits the full limit, tests pass less.
  [[nodiscard]] net::awaitable<void> run(std::optional<std::string> provider, std::string return_to,
                                         std::chrono::steady_clock::duration wait_limit);

  // Ends the desktop session at once, a running sign-in with it.
  void start_sign_out();
  [[nodiscard]] net::awaitable<void> sign_out();
  // The menu's sign-out: the site's logout form in the window, then the
  // desktop session.
  void start_sign_out_window();
  [[nodiscard]] net::awaitable<void> sign_out_window();

  [[nodiscard]] oauth::AuthorizeEndpointCache& endpoint_cache() { return endpoint_cache_; }

  // Ends the running sign-ins and sign-outs (and the listener's
  // connections) and waits for them; later starts do nothing.
  void stop() { tasks_.stop(); }

 private:
  struct Run {
    std::uint64_t number = 0;
    async::OneShot<> cancel;
  };

  [[nodiscard]] Run begin_run();
  void cancel_running();
  void set_title_if_current(std::uint64_t run, std::string title);
  [[nodiscard]] net::awaitable<std::optional<std::string>> steps(std::uint64_t run, async::OneShot<> cancel,
                                                                 std::optional<std::string> provider,
                                                                 std::string return_to,
                                                                 std::chrono::steady_clock::duration wait_limit);
  // From the browser's code to the window's hand-off.
  [[nodiscard]] net::awaitable<std::optional<std::string>> finish(std::string code, std::string redirect_uri,
                                                                  std::string verifier, session::Session::Epoch begun,
                                                                  std::string return_to);

  AppState& state_;
  session::ServiceClient& client_;
  session::Session& session_;
  window::SiteScripts& site_;
  oauth::AuthorizeEndpointCache endpoint_cache_;
  struct Runs {
    std::optional<Run> current;  // the run that started last: only it may touch the window's title
    std::uint64_t started = 0;
  };
  // Shared with the window's jobs, which may run after a task has ended.
  std::shared_ptr<Guarded<Runs>> runs_ = std::make_shared<Guarded<Runs>>();
  // Last: its tasks use everything above.
  async::TaskGroup tasks_;
};

}  // namespace zenvaro::sign_in
