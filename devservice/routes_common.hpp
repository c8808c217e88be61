#pragma once

#include <optional>
#include <string>

#include <httplib.h>

#include "form.hpp"
#include "page_layout.hpp"
#include "service.hpp"

namespace zenvaro::devservice {

// The frame of a page for this request: host, signed-in email, own path.
[[nodiscard]] PageFrame frame_for(const Service& service, const httplib::Request& request);

[[nodiscard]] std::optional<std::string> session_of(const httplib::Request& request);

// The request target's query, read as a form.
[[nodiscard]] FormFields query_fields(const httplib::Request& request);

// The body read as a form, when the request says it is one.
[[nodiscard]] std::optional<FormFields> form_body(const httplib::Request& request);

// The token of an "Authorization: Bearer <token>" header (RFC 6750 section 2.1).
[[nodiscard]] std::optional<std::string> bearer_token(const httplib::Request& request);

// The user a valid bearer token speaks for; otherwise writes the 401 answer.
[[nodiscard]] std::optional<std::string> require_bearer(Service& service, const httplib::Request& request,
                                                        httplib::Response& response);

void write_html(httplib::Response& response, int status, const std::string& html);
void redirect(httplib::Response& response, int status, const std::string& location);

}  // namespace zenvaro::devservice
