#pragma once

// The one error of every request to the service's API, and how answers and
// transport failures become one. Each kind has a fixed sentence for people.

#include <cstdint>
#include <string>
#include <string_view>

#include "session/http_answer.hpp"

namespace zenvaro::session {

struct ApiError {
  enum class Kind { Unreachable, SignedOut, NotAvailable, Http };

  Kind kind = Kind::Unreachable;
  std::string detail;        // Unreachable only
  std::uint16_t status = 0;  // Http only
  std::string code;          // Http only: the service's error code

  [[nodiscard]] static ApiError unreachable(std::string detail) {
    return {Kind::Unreachable, std::move(detail), 0, {}};
  }
  [[nodiscard]] static ApiError signed_out() { return {Kind::SignedOut, {}, 0, {}}; }
  [[nodiscard]] static ApiError not_available() { return {Kind::NotAvailable, {}, 0, {}}; }
  [[nodiscard]] static ApiError http(std::uint16_t status, std::string code) {
    return {Kind::Http, {}, status, std::move(code)};
  }

  // The sentence shown to the user.
  [[nodiscard]] std::string text() const;

  friend bool operator==(const ApiError&, const ApiError&) = default;
};

// How a request failed before (or while) its answer arrived.
enum class TransportFailure {
  timeout,   // the 20-second limit for the whole request
  sending,   // name resolution, connection, TLS or I/O while sending
  body,      // the answer's body could not be read
  decoding,  // the body was not the expected JSON record
  builder,   // the request could not be built (an address that is not https)
};

// The HTTP client's description of the failure, without any address.
[[nodiscard]] std::string_view transport_detail(TransportFailure failure);

// A non-success answer: SignedOut for 401 or 400 "invalid_grant",
// NotAvailable for 404, otherwise Http with the body's "error" code.
[[nodiscard]] ApiError error_from_answer(const HttpAnswer& answer);

[[nodiscard]] ApiError error_from_transport(TransportFailure failure);

}  // namespace zenvaro::session
