/*
 * Puts the whole service onto one HTTP server. Each request passes the front door, which logs it
 * and may answer in the route's place; otherwise the mounted route runs. Error answers that are
 * still without content then get a JSON or HTML body, depending on the path. All handlers share
 * the one Service by reference.
 */
#include "site.hpp"

#include "api_routes.hpp"
#include "clock.hpp"
#include "fault_answer.hpp"
#include "form.hpp"
#include "handoff_routes.hpp"
#include "json_answer.hpp"
#include "oauth_routes.hpp"
#include "pages.hpp"
#include "router.hpp"
#include "routes_common.hpp"
#include "site_routes.hpp"
#include "update_routes.hpp"

namespace zenvaro::devservice {
namespace {

using httplib::Request;
using httplib::Response;
using Handled = httplib::Server::HandlerResponse;

// Takes the query from the raw target, so the log keeps the client's own encoding.
void record(Service& service, const Request& request) {
  LoggedRequest entry{rfc3339(service.clock()()), request.method, request.path,
                      std::string(query_of(request.target)), {}, request.body, request.remote_addr,
                      request.remote_port};
  for (const auto& [name, value] : request.headers) {
    // httplib adds these itself; they were not sent by the client.
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") {
      continue;
    }
    entry.headers.emplace_back(name, value);
  }
  service.log.add(std::move(entry));
}

// The service answers for its host and "www." + host only (RFC 9110 section 15.5.20).
bool host_is_ours(const Service& service, const Request& request) {
  std::string host = request.get_header_value("Host");
  // Cuts the port, so "zenvaro.test:443" becomes "zenvaro.test". A bracketed IPv6 address is left
  // whole, as its colons aren't port separators.
  if (const auto colon = host.rfind(':'); colon != std::string::npos && host.find(']') == std::string::npos) {
    host.resize(colon);
  }
  // Host names ignore case. Only the request's side is lowered, so the configured host must be in
  // lower case already.
  for (char& c : host) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return host == service.config().host || host == "www." + service.config().host;
}

// Decides whether an error without content is written as JSON or as a page.
bool is_api_path(const std::string& path) {
  return path.starts_with("/v1/") || path.starts_with("/oauth/") || path == "/health" ||
         path.starts_with("/download/");
}

// Runs before every route; true when it has answered the request itself.
bool front_door(Service& service, const Request& request, Response& response) {
  // Logging comes first, so requests that are refused or faulted below are recorded too.
  record(service, request);
  if (!host_is_ours(service, request)) {
    response.status = 421;
    response.set_content("This server does not answer for that host.\n", "text/plain; charset=utf-8");
    return true;
  }
  // Checked before the faults, so requests during downtime don't use up a fault's count.
  if (service.down_mode() == DownMode::unavailable) {
    response.status = 503;
    response.set_header("Retry-After", "30");
    response.set_content("Zenvaro is down for maintenance.\n", "text/plain; charset=utf-8");
    return true;
  }
  const auto fault = service.faults.take(request.method, request.path);
  if (!fault) {
    return false;
  }
  if (fault->delay_ms > 0) {
    service.pause(std::chrono::milliseconds(fault->delay_ms));
  }
  // A status of 0 marks a fault that only delays: the pause is over, and the route now answers as
  // usual.
  if (fault->status == 0) {
    return false;
  }
  write_fault_answer(service, *fault, response);
  return true;
}

Handled error_page(Service& service, const Request& request, Response& response) {
  // Answers that chose their content (faults with empty bodies included) stay as they are.
  if (response.has_header("Content-Type") || response.has_header("Location")) {
    return Handled::Unhandled;
  }
  if (is_api_path(request.path)) {
    write_json(response, json_error(response.status, response.status == 404 ? "not_found" : "error"));
  } else {
    write_html(response, response.status,
               message_page(frame_for(service, request), response.status == 404 ? "Page not found" : "Something went wrong",
                            response.status == 404 ? "There is nothing at this address." : "Please try again."));
  }
  return Handled::Handled;
}

}  // namespace

// The server's handlers keep a reference to the service, so it must outlive the server.
void mount_service(httplib::Server& server, Service& service) {
  // The explicit type picks the overload whose handler returns whether it dealt with the error.
  server.set_error_handler(httplib::Server::HandlerWithResponse(
      [&service](const Request& request, Response& response) { return error_page(service, request, response); }));
  Router router(server, [&service](const Request& request, Response& response) {
    return front_door(service, request, response);
  });
  mount_api(router, service);
  mount_oauth(router, service);
  mount_handoff(router, service);
  mount_updates(router, service);
  mount_site_pages(router, service);
  router.finish();
}

}  // namespace zenvaro::devservice
