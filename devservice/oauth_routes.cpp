/*
 * Serves an OAuth authorization-code flow: a GET shows a consent form or approves at once, the
 * form's POST turns the decision into a redirect, and the token and revoke endpoints answer in
 * JSON. Each handler first checks that its path family is open, then parses, then acts, and it
 * returns as soon as a helper has written the answer. Codes issued on approval and later token
 * requests meet in service.grants, which these handlers share. The switches come from
 * service.settings while a request is handled.
 */
#include "oauth_routes.hpp"

#include "authorize_request.hpp"
#include "json_answer.hpp"
#include "pages.hpp"
#include "routes_common.hpp"
#include "token_endpoint.hpp"

namespace zenvaro::devservice {
namespace {

using httplib::Request;
using httplib::Response;

// Answers 404 for the path family that is switched off; true when it did.
bool closed(const Service& service, const Request& request, Response& response) {
  if (oauth_path_open(service.settings.get().oauth_paths, request.path)) {
    return false;
  }
  write_json(response, json_error(404, "not_found"));
  return true;
}

// The answer parameters of RFC 6749 section 4.1.2, with "iss" of RFC 9207.
void send_back(Service& service, Response& response, int status, const std::string& redirect_uri,
               FormFields params, const std::optional<std::string>& state) {
  // A request that came without a state gets none back, not even an empty one.
  if (state) {
    params.emplace_back("state", *state);
  }
  // Approvals, denials and refusals sent by redirect all pass through here, so each of them
  // carries the issuer.
  params.emplace_back("iss", service.issuer());
  redirect(response, status, callback_address(redirect_uri, params));
}

void approve(Service& service, Response& response, int status, const AuthorizeRequest& request) {
  // The code is issued together with this request's redirect address and challenge, so the request
  // must have been validated before this call.
  const std::string code = service.grants.issue_code({request.redirect_uri, request.code_challenge});
  send_back(service, response, status, request.redirect_uri, {{"code", code}}, request.state);
}

// True when the request is usable; otherwise the refusal has been written.
bool refuse_if_invalid(Service& service, const Request& request, Response& response, int status,
                       const Outcome<AuthorizeRequest, AuthorizeRefusal>& outcome) {
  // False lets the caller go on to outcome.value(). True means the response is complete, and the
  // caller must return without reading the value, since the outcome holds an error.
  if (outcome) {
    return false;
  }
  const AuthorizeRefusal& refusal = outcome.error();
  // With no redirect address in the refusal there is nowhere to send the browser, so the user gets
  // a 400 page and the status argument goes unused.
  if (!refusal.redirect_uri) {
    write_html(response, 400,
               message_page(frame_for(service, request), "Sign-in request not valid",
                            "This sign-in request can't be used: " + refusal.description + "."));
    return true;
  }
  send_back(service, response, status, *refusal.redirect_uri,
            {{"error", refusal.error}, {"error_description", refusal.description}}, refusal.state);
  return true;
}

void authorize_page(Service& service, const Request& request, Response& response) {
  if (closed(service, request, response)) {
    return;
  }
  const FormFields params = query_fields(request);
  const auto outcome = read_authorize_request(params);
  if (refuse_if_invalid(service, request, response, 302, outcome)) {
    return;
  }
  // Tested after validation, so automatic approval skips the consent page but not the checks on
  // the request.
  if (service.settings.get().auto_approve) {
    approve(service, response, 302, outcome.value());
    return;
  }
  // The form gets the raw fields, not the parsed request, so its POST can be read by the same
  // parser. Passing request.path keeps that POST in the path family the page was opened under.
  write_html(response, 200,
             consent_page(frame_for(service, request), request.path, params, outcome.value().provider,
                          service.config().dev_email));
}

void authorize_decision(Service& service, const Request& request, Response& response) {
  if (closed(service, request, response)) {
    return;
  }
  // A body that can't be read as a form becomes an empty one and goes through the same validation,
  // so there is no separate error path here.
  FormFields params = form_body(request).value_or(FormFields{});
  const std::string decision = first_value(params, "decision").value_or("");
  // The decision belongs to the consent form and not to the authorization request, so it is read
  // first and then removed before parsing.
  std::erase_if(params, [](const auto& field) { return field.first == "decision"; });
  const auto outcome = read_authorize_request(params);
  // 303 makes the browser follow the redirect with a GET after this POST; the GET handler uses
  // 302.
  if (refuse_if_invalid(service, request, response, 303, outcome)) {
    return;
  }
  // Anything but the exact word "approve", a missing decision included, counts as a denial.
  if (decision == "approve") {
    approve(service, response, 303, outcome.value());
  } else {
    send_back(service, response, 303, outcome.value().redirect_uri, {{"error", "access_denied"}},
              outcome.value().state);
  }
}

// The form of a token-endpoint request on an open path; otherwise the
// answer is written and nothing comes back.
std::optional<FormFields> endpoint_form(Service& service, const Request& request, Response& response) {
  if (closed(service, request, response)) {
    return std::nullopt;
  }
  auto form = form_body(request);
  if (!form) {
    write_json(response, json_error(400, "invalid_request", "the body must be application/x-www-form-urlencoded"));
  }
  return form;
}

void token(Service& service, const Request& request, Response& response) {
  const auto form = endpoint_form(service, request, response);
  if (!form) {
    return;
  }
  // Read per request, so a changed setting applies from the next token answer on.
  const auto lifetime = std::chrono::seconds(service.settings.get().token_lifetime_seconds);
  response.set_header("Pragma", "no-cache");
  write_json(response, answer_token_request(service.grants, *form, lifetime));
}

void revoke(Service& service, const Request& request, Response& response) {
  const auto form = endpoint_form(service, request, response);
  if (!form) {
    return;
  }
  write_json(response, answer_revoke_request(service.grants, *form));
}

}  // namespace

void mount_oauth(Router& router, Service& service) {
  // The prefix is used up while registering, but the handlers keep a reference to service, which
  // must therefore outlive the router's use of them.
  for (const std::string prefix : {"/oauth", "/v1/oauth"}) {
    router.get(prefix + "/authorize",
               [&service](const Request& request, Response& response) { authorize_page(service, request, response); });
    router.post(prefix + "/authorize", [&service](const Request& request, Response& response) {
      authorize_decision(service, request, response);
    });
    router.post(prefix + "/token",
                [&service](const Request& request, Response& response) { token(service, request, response); });
    router.post(prefix + "/revoke",
                [&service](const Request& request, Response& response) { revoke(service, request, response); });
  }
}

}  // namespace zenvaro::devservice
