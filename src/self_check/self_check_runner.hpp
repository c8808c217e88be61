#pragma once

// The self-check run: sixteen fixed checks in the hidden window against the
// live service, a JSON report and the exit code.

#include <memory>

#include <boost/asio/awaitable.hpp>

#include "self_check/self_check_state.hpp"
#include "session/curl_engine.hpp"
#include "state/app_state.hpp"

namespace zenvaro::self_check {

// Runs the checks, writes the report and asks the shell to exit with 0 when
// every check passed, 1 otherwise. Ends at once when there is no main window.
// The service's plain GET goes through `http`, which outlives the run.
boost::asio::awaitable<void> run_self_check(AppState& state, SelfCheckState& recorder,
                                            std::shared_ptr<session::CurlEngine> http);

}  // namespace zenvaro::self_check
