#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace httplib {
struct Response;
}

namespace zenvaro::devservice {

// A status with a JSON body, built by the rule code and written by the routes.
struct JsonAnswer {
  int status = 200;
  nlohmann::json body;
};

[[nodiscard]] JsonAnswer json_error(int status, std::string code, std::string description = {});

// Serialises without throwing: text that is not UTF-8 is replaced, not refused.
[[nodiscard]] std::string json_text(const nlohmann::json& value);

// Writes the answer with Cache-Control: no-store, as every API answer here carries.
void write_json(httplib::Response& response, const JsonAnswer& answer);

}  // namespace zenvaro::devservice
