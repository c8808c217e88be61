#pragma once

// Where the service's authorization page is, found once per run of the
// program, and the address a browser sign-in opens there.

#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "session/service_client.hpp"
#include "support/async/async_mutex.hpp"

namespace zenvaro::oauth {

namespace net = boost::asio;

// The discovered endpoint; the lock is held while probing, so two sign-ins
// never probe at once.
struct AuthorizeEndpointCache {
  async::AsyncMutex lock;
  std::optional<std::string> endpoint;  // only with `lock` held
};

// The cached endpoint, or the first of "/oauth/authorize" and
// "/v1/oauth/authorize" on the service that answers anything but 404 (then
// cached). When every candidate answered 404 or a probe failed, the first
// candidate, not cached, so the next sign-in probes again.
[[nodiscard]] net::awaitable<std::string> authorize_endpoint(session::ServiceClient& client,
                                                            AuthorizeEndpointCache& cache);

struct AuthorizationRequest {
  std::string redirect_uri;
  std::string code_challenge;
  std::string state;
  std::optional<std::string> provider;
};

// `endpoint` with client_id, response_type, redirect_uri, code_challenge,
// code_challenge_method, state and (when given) provider appended, in that
// order, form-encoded.
[[nodiscard]] std::string authorization_address(const std::string& endpoint, const AuthorizationRequest& request);

}  // namespace zenvaro::oauth
