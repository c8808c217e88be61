#pragma once

#include <functional>
#include <string>

#include <httplib.h>

namespace zenvaro::devservice {

// Registers the service's routes so that each handler, and a catch-all for
// every path without one, runs behind the front door. The front door sees
// the request after its body has been read, which a pre-routing handler
// would not.
class Router {
 public:
  using Handler = httplib::Server::Handler;
  // Answers the request itself (true) or lets the route handle it (false).
  using FrontDoor = std::function<bool(const httplib::Request&, httplib::Response&)>;

  Router(httplib::Server& server, FrontDoor front_door);

  void get(const std::string& pattern, Handler handler);
  void post(const std::string& pattern, Handler handler);
  // Answers 404 behind the front door for everything not routed so far; call last.
  void finish();

 private:
  Handler guarded(Handler handler) const;

  httplib::Server& server_;
  FrontDoor front_door_;
};

}  // namespace zenvaro::devservice
