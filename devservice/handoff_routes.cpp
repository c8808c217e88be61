/*
 * Lets the holder of an access token open a web session. The first route checks the bearer and has
 * service.web issue a code tied to that user and a PKCE challenge. The second takes the code and
 * its verifier from a form and answers with a session cookie and a redirect. The two requests
 * share only what service.web keeps between them.
 */
#include "handoff_routes.hpp"

#include <nlohmann/json.hpp>

#include "encoding.hpp"
#include "json_answer.hpp"
#include "pages.hpp"
#include "routes_common.hpp"
#include "web_paths.hpp"

namespace zenvaro::devservice {

using httplib::Request;
using httplib::Response;

Outcome<std::string> read_handoff_request(std::string_view body) {
  // With exceptions off, malformed JSON gives a discarded value, which the next test turns into an
  // error.
  const auto json = nlohmann::json::parse(body, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    return fail(std::string("the body must be a JSON object"));
  }
  const auto challenge = json.find("code_challenge");
  // A SHA-256 digest has 256 bits, and at 6 bits a character that makes 43 characters without
  // padding. The is_string test must come first, because get<std::string> throws on other types.
  if (challenge == json.end() || !challenge->is_string() ||
      !is_unreserved_text(challenge->get<std::string>(), 43, 43)) {
    return fail(std::string("code_challenge must be 43 characters of base64url"));
  }
  const auto method = json.find("code_challenge_method");
  if (method == json.end() || *method != "S256") {
    return fail(std::string("code_challenge_method must be S256"));
  }
  return challenge->get<std::string>();
}

void mount_handoff(Router& router, Service& service) {
  router.post("/v1/oauth/handoff", [&service](const Request& request, Response& response) {
    const auto user = require_bearer(service, request, response);
    if (!user) {
      return;
    }
    const auto challenge = read_handoff_request(request.body);
    if (!challenge) {
      write_json(response, json_error(400, "invalid_request", challenge.error()));
      return;
    }
    const std::string code = service.web.issue_handoff_code(*user, challenge.value());
    write_json(response, {200, {{"code", code}, {"expires_in", WebSessions::handoff_lifetime.count()}}});
  });

  router.post("/auth/handoff", [&service](const Request& request, Response& response) {
    const FormFields form = form_body(request).value_or(FormFields{});
    const auto session = service.web.redeem_handoff(first_value(form, "code").value_or(""),
                                                    first_value(form, "code_verifier").value_or(""));
    if (!session) {
      write_html(response, 400,
                 message_page(frame_for(service, request), "Sign-in link not valid",
                              "This sign-in link has expired or was already used. Sign in again."));
      return;
    }
    response.set_header("Set-Cookie", session_cookie_set(session.value()));
    // Status 303 makes the browser follow with a GET, so the form is not posted again.
    redirect(response, 303, safe_return_path(first_value(form, "return_to").value_or("/")));
  });
}

}  // namespace zenvaro::devservice
