/*
 * Turns failed requests into ApiError values, and those into sentences for the user. A transport
 * failure becomes Unreachable with a fixed description; an answer is sorted by its status, and the
 * body's code changes the kind only for a 400. error_from_answer does not test for success, so a
 * 200 given to it also comes out as an Http error.
 */
#include "session/api_error.hpp"

#include <nlohmann/json.hpp>

#include "config/config.hpp"
#include "support/json/strict_parse.hpp"

namespace zenvaro::session {

std::string ApiError::text() const {
  const std::string host(config::service_host);
  switch (kind) {
    case Kind::Unreachable:
      return "Zenvaro can't be reached right now (" + detail + ").";
    case Kind::SignedOut:
      return "Your Zenvaro sign-in has ended. Please sign in again.";
    case Kind::NotAvailable:
      return "This isn't available on " + host + " yet.";
    case Kind::Http:
      return host + " answered " + std::to_string(status) + " (" + code + ").";
  }
  return {};
}

std::string_view transport_detail(TransportFailure failure) {
  switch (failure) {
    case TransportFailure::timeout: return "timeout";
    case TransportFailure::sending: return "error sending request";
    case TransportFailure::body: return "request or response body error";
    case TransportFailure::decoding: return "error decoding response body";
    case TransportFailure::builder: return "builder error";
  }
  return "error sending request";
}

ApiError error_from_answer(const HttpAnswer& answer) {
  // A body that is not JSON reads as null; only a string "error" member counts.
  std::string code = "error";
  // The type is tested before get, which would throw on a number: {"error":5} keeps the default
  // code.
  if (const auto body = json::parse_strict_json(answer.body); body && body->is_object()) {
    if (const auto member = body->find("error"); member != body->end() && member->is_string()) {
      code = member->get<std::string>();
    }
  }
  // A 403 with invalid_grant passes these three tests and stays an Http error with that code.
  if (answer.status == 400 && code == "invalid_grant") return ApiError::signed_out();
  if (answer.status == 401) return ApiError::signed_out();
  if (answer.status == 404) return ApiError::not_available();
  return ApiError::http(answer.status, std::move(code));
}

ApiError error_from_transport(TransportFailure failure) {
  return ApiError::unreachable(std::string(transport_detail(failure)));
}

}  // namespace zenvaro::session
