/*
 * Finds the service's authorization page by probing, and builds the address that a browser sign-in
 * opens there. The result is kept in a cache owned by the caller, whose lock is held across the
 * network requests, so a second sign-in waits and then reads the first one's result.
 */
#include "oauth/authorize_endpoint.hpp"

#include <array>

#include "config/config.hpp"
#include "session/token_pair.hpp"
#include "support/url/form_urlencoded.hpp"

namespace zenvaro::oauth {

namespace {

// Tried in order; the first is also the fallback.
constexpr std::array<const char*, 2> candidate_paths = {"/oauth/authorize", "/v1/oauth/authorize"};

}  // namespace

net::awaitable<std::string> authorize_endpoint(session::ServiceClient& client, AuthorizeEndpointCache& cache) {
  const async::AsyncMutex::Guard guard = co_await cache.lock.lock();
  if (cache.endpoint) co_return *cache.endpoint;
  for (const char* path : candidate_paths) {
    session::HttpRequest probe;
    probe.address = config::service_origin() + path;
    const session::ApiResult<session::HttpAnswer> answer = co_await client.send(std::move(probe));
    // A failed request says nothing about the path, so probing stops. A 404 moves on to the next
    // path, and any other status, even an error such as 400, counts as found.
    if (!answer) break;
    if (answer->status == 404) continue;
    cache.endpoint = config::service_origin() + path;
    co_return *cache.endpoint;
  }
  co_return config::service_origin() + candidate_paths[0];
}

std::string authorization_address(const std::string& endpoint, const AuthorizationRequest& request) {
  url::FormPairs query = {session::client_id_field(),
                          {"response_type", "code"},
                          {"redirect_uri", request.redirect_uri},
                          {"code_challenge", request.code_challenge},
                          {"code_challenge_method", "S256"},
                          {"state", request.state}};
  // Left out entirely when not given, rather than sent empty.
  if (request.provider) query.emplace_back("provider", *request.provider);
  return endpoint + "?" + url::serialize_form(query);
}

}  // namespace zenvaro::oauth
