#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zenvaro::devservice {

using FormFields = std::vector<std::pair<std::string, std::string>>;

// application/x-www-form-urlencoded parser of the URL Standard: "+" is a space,
// percent-escapes are decoded byte-wise, an invalid escape stays as written.
[[nodiscard]] FormFields parse_form(std::string_view text);

// The serializer of the same standard (space as "+", unsafe bytes percent-encoded).
[[nodiscard]] std::string serialize_form(const FormFields& fields);

// The value of the first pair with this name.
[[nodiscard]] std::optional<std::string> first_value(const FormFields& fields, std::string_view name);

[[nodiscard]] std::size_t count_of(const FormFields& fields, std::string_view name);

// The query of a request target, without its "?", or empty.
[[nodiscard]] std::string_view query_of(std::string_view target);

}  // namespace zenvaro::devservice
