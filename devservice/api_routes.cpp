#include "api_routes.hpp"

#include "json_answer.hpp"
#include "routes_common.hpp"

namespace zenvaro::devservice {

using httplib::Request;
using httplib::Response;

void mount_api(Router& router, Service& service) {
  router.get("/health", [](const Request&, Response& response) {
    write_json(response, {200, {{"status", "ok"}}});
  });

  router.get("/v1/auth/providers", [&service](const Request&, Response& response) {
    const Settings settings = service.settings.get();
    write_json(response, {200, {{"email", settings.email_signin}, {"web", settings.web_providers}}});
  });

  router.get("/v1/me/alerts", [&service](const Request& request, Response& response) {
    if (!require_bearer(service, request, response)) {
      return;
    }
    write_json(response, {200, service.alerts.list()});
  });

  router.get(R"(/v1/me/alerts/([^/]+)/events)", [&service](const Request& request, Response& response) {
    if (!require_bearer(service, request, response)) {
      return;
    }
    auto events = service.alerts.events(request.matches[1].str());
    write_json(response, events ? JsonAnswer{200, std::move(*events)} : json_error(404, "not_found"));
  });
}

}  // namespace zenvaro::devservice
