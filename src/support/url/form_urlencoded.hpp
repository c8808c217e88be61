#pragma once

// application/x-www-form-urlencoded as the URL Standard defines it.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zenvaro::url {

using FormPairs = std::vector<std::pair<std::string, std::string>>;

// Splits at "&", the first "=" of each piece separates name and value,
// "+" reads as a space, percent-decoding, invalid UTF-8 becomes U+FFFD.
[[nodiscard]] FormPairs parse_form(std::string_view input);

// The urlencoded serializer (UTF-8, space as "+").
[[nodiscard]] std::string serialize_form(const FormPairs& pairs);

// The value of the first pair named exactly `name`, if any.
[[nodiscard]] std::optional<std::string> first_form_value(const FormPairs& pairs, std::string_view name);

}  // namespace zenvaro::url
