#pragma once

// The self-check run: sixteen fixed checks in the hidden window against the
// live service, a JSON report and the exit code.

#include <chrono>
#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "config/config.hpp"
#include "self_check/self_check_state.hpp"
#include "session/curl_engine.hpp"
#include "state/app_state.hpp"

namespace zenvaro::self_check {

// How long the run lets the page settle, and where it reads the list of
// sign-in providers. The defaults are the program's; tests set their own.
struct SelfCheckSettings {
  std::chrono::milliseconds load_poll_interval{200};
  // After a script sends the page somewhere, before the decision is read.
  std::chrono::milliseconds settle_after_script{2000};
  std::chrono::milliseconds settle_after_file{1000};
  std::chrono::milliseconds settle_after_bridge{2000};
  std::string providers_address = config::service_origin() + "/v1/auth/providers";
};

// Runs the checks, writes the report and asks the shell to exit with 0 when
// every check passed, 1 otherwise. Ends at once when there is no main window.
// The service's plain GET goes through `http`, which outlives the run.
boost::asio::awaitable<void> run_self_check(AppState& state, SelfCheckState& recorder,
                                            std::shared_ptr<session::CurlEngine> http,
                                            SelfCheckSettings settings);

}  // namespace zenvaro::self_check
