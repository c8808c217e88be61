#pragma once

// JSON writers with fixed, byte-exact output. Strings are written as RFC 8259
// prescribes with these choices: the quotation mark and the backslash are
// escaped with a backslash; U+0008, U+0009, U+000A, U+000C and U+000D as \b,
// \t, \n, \f and \r; other characters below U+0020 as \u00 and two lower-case
// hex digits; everything else ("/", U+007F and non-ASCII included) unchanged.
// Bytes that are not well-formed UTF-8 are each replaced, per maximal invalid
// subpart, by U+FFFD, so the output is always valid JSON text.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zenvaro::json {

// One JSON string literal, quotes included.
[[nodiscard]] std::string write_json_string(std::string_view text);

// No whitespace at all; object members in the value's own order (by name
// for nlohmann::json, insertion order for nlohmann::ordered_json).
[[nodiscard]] std::string write_compact_json(const nlohmann::json& value);
[[nodiscard]] std::string write_compact_json(const nlohmann::ordered_json& value);

// Members sorted by name in byte order at every level, one member or element
// per line, indented by two spaces per level, ": " after each name, empty
// objects and arrays as {} and [], and no line break after the last line.
[[nodiscard]] std::string write_sorted_pretty_json(const nlohmann::json& value);
[[nodiscard]] std::string write_sorted_pretty_json(const nlohmann::ordered_json& value);

}  // namespace zenvaro::json
