/*
 * Serves whatever release the store holds at the time of the request: its manifest at a fixed path
 * and its installer under the release's own file name.
 */
#include "update_routes.hpp"

#include "json_answer.hpp"

namespace zenvaro::devservice {

using httplib::Request;
using httplib::Response;

void mount_updates(Router& router, Service& service) {
  router.get("/download/windows/latest.json", [&service](const Request&, Response& response) {
    const auto release = service.releases.current();
    // no-store matters here, since a cached empty answer could hide a release published later.
    if (!release) {
      response.status = 204;
      response.set_header("Cache-Control", "no-store");
      return;
    }
    write_json(response, {200, release->manifest});
  });

  router.get(R"(/download/windows/([^/]+))", [&service](const Request& request, Response& response) {
    const auto release = service.releases.current();
    // The requested name is compared with the current release and is not used as a file path. Once
    // another file name is published, the earlier one gives 404.
    if (!release || release->file_name != request.matches[1].str()) {
      write_json(response, json_error(404, "not_found"));
      return;
    }
    response.set_header("Cache-Control", "no-store");
    response.set_content(release->installer, "application/octet-stream");
  });
}

}  // namespace zenvaro::devservice
