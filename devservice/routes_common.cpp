/*
 * Helpers that route handlers share for reading requests and writing answers. Cookies, query, form
 * body and bearer token are each turned into parsed values, with an empty optional where a
 * session, form or token is absent. Session and token lookups go through the Service, so sign-in
 * state is read afresh for each request.
 */
#include "routes_common.hpp"

#include <cctype>

#include "json_answer.hpp"
#include "web_paths.hpp"

namespace zenvaro::devservice {

PageFrame frame_for(const Service& service, const httplib::Request& request) {
  PageFrame frame{service.config().host, std::nullopt, request.path, service.settings.get().page_script};
  if (const auto session = session_of(request)) {
    // A session cookie alone does not sign the visitor in: the email stays empty when the service
    // does not recognise the value.
    frame.signed_in_email = service.email_of_session(*session);
  }
  return frame;
}

std::optional<std::string> session_of(const httplib::Request& request) {
  // A request may carry several Cookie headers; the first one holding the session cookie decides.
  for (auto [it, end] = request.headers.equal_range("Cookie"); it != end; ++it) {
    if (auto value = cookie_value(it->second, session_cookie)) {
      return value;
    }
  }
  return std::nullopt;
}

FormFields query_fields(const httplib::Request& request) { return parse_form(query_of(request.target)); }

std::optional<FormFields> form_body(const httplib::Request& request) {
  const std::string type = request.get_header_value("Content-Type");
  // A prefix test lets parameters such as "; charset=UTF-8" follow the type. A missing header
  // reads as an empty text and gives no form.
  if (!type.starts_with("application/x-www-form-urlencoded")) {
    return std::nullopt;
  }
  return parse_form(request.body);
}

std::optional<std::string> bearer_token(const httplib::Request& request) {
  const std::string header = request.get_header_value("Authorization");
  // "bearer " is 7 characters long, so anything no longer than that has no token. "Bearer abc"
  // passes and yields "abc".
  if (header.size() <= 7) {
    return std::nullopt;
  }
  std::string scheme = header.substr(0, 7);
  for (char& c : scheme) {
    // The scheme is matched without regard to case. The cast matters because tolower is undefined
    // for negative char values.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (scheme != "bearer ") {
    return std::nullopt;
  }
  return header.substr(7);
}

std::optional<std::string> require_bearer(Service& service, const httplib::Request& request,
                                          httplib::Response& response) {
  const auto token = bearer_token(request);
  auto user = token ? service.grants.user_of_access_token(*token) : std::nullopt;
  // When the result is empty the 401 is already written, so the caller must return without writing
  // its own answer.
  if (!user) {
    response.set_header("WWW-Authenticate", token ? "Bearer error=\"invalid_token\"" : "Bearer");
    write_json(response, json_error(401, "invalid_token", token ? "the access token is not valid" : ""));
  }
  return user;
}

void write_html(httplib::Response& response, int status, const std::string& html) {
  response.status = status;
  response.set_header("Cache-Control", "no-store");
  response.set_content(html, "text/html; charset=utf-8");
}

void redirect(httplib::Response& response, int status, const std::string& location) {
  response.status = status;
  response.set_header("Location", location);
  response.set_header("Cache-Control", "no-store");
}

}  // namespace zenvaro::devservice
