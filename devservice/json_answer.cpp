/*
 * Shapes the API's error objects and writes JSON answers into httplib responses.
 */
#include "json_answer.hpp"

#include <httplib.h>

namespace zenvaro::devservice {

JsonAnswer json_error(int status, std::string code, std::string description) {
  nlohmann::json body = {{"error", std::move(code)}};
  if (!description.empty()) {
    body["error_description"] = std::move(description);
  }
  return {status, std::move(body)};
}

std::string json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void write_json(httplib::Response& response, const JsonAnswer& answer) {
  response.status = answer.status;
  response.set_header("Cache-Control", "no-store");
  // A null body, the default in JsonAnswer, is sent as empty content; dumping it would send the
  // word null instead.
  response.set_content(answer.body.is_null() ? std::string{} : json_text(answer.body), "application/json");
}

}  // namespace zenvaro::devservice
