/*
 * Wraps each handler so that a shared check runs first, then registers it with the HTTP server.
 * Routes go in through get and post, and finish adds the fallback for whatever they did not match.
 */
#include "router.hpp"

namespace zenvaro::devservice {

Router::Router(httplib::Server& server, FrontDoor front_door) : server_(server), front_door_(std::move(front_door)) {}

void Router::get(const std::string& pattern, Handler handler) { server_.Get(pattern, guarded(std::move(handler))); }

void Router::post(const std::string& pattern, Handler handler) { server_.Post(pattern, guarded(std::move(handler))); }

// httplib tries patterns in the order they were registered, so a ".*" added earlier would hide the
// routes that follow it.
void Router::finish() {
  const Handler not_found = guarded([](const httplib::Request&, httplib::Response& response) { response.status = 404; });
  server_.Get(".*", not_found);
  server_.Post(".*", not_found);
  server_.Put(".*", not_found);
  server_.Patch(".*", not_found);
  server_.Delete(".*", not_found);
  server_.Options(".*", not_found);
}

Router::Handler Router::guarded(Handler handler) const {
  // The closure holds its own copy of the front door and the handler, so registered routes do not
  // depend on the Router staying alive.
  return [front_door = front_door_, handler = std::move(handler)](const httplib::Request& request,
                                                                   httplib::Response& response) {
    if (!front_door(request, response)) {
      handler(request, response);
    }
  };
}

}  // namespace zenvaro::devservice
