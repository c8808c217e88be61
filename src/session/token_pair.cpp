/*
 * Turns the outcome of a token request into a token pair, stopping at the first step that fails:
 * transport, status, strict parse, then members.
 */
#include "session/token_pair.hpp"

#include "support/json/object_reader.hpp"
#include "support/json/strict_parse.hpp"

namespace zenvaro::session {

json::Decoded<TokenPair> decode_token_pair(const nlohmann::json& value) {
  json::ObjectReader reader(value);
  TokenPair pair;
  pair.access_token = reader.required_string("access_token");
  pair.refresh_token = reader.required_string("refresh_token");
  pair.expires_in = reader.required_whole_number("expires_in");
  // Read only for its check: a user_id that is neither string nor null makes finish() fail, but
  // the value is not kept.
  static_cast<void>(reader.string_or_null("user_id"));
  return reader.finish(std::move(pair));
}

ApiResult<TokenPair> token_pair_from(const ApiResult<HttpAnswer>& outcome) {
  if (!outcome) return outcome.error();
  if (!outcome->success()) return error_from_answer(*outcome);
  const auto value = json::parse_strict_json(outcome->body);
  if (!value) return error_from_transport(TransportFailure::decoding);
  auto pair = decode_token_pair(*value);
  if (!pair) return error_from_transport(TransportFailure::decoding);
  return std::move(*pair);
}

}  // namespace zenvaro::session
