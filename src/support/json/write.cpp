/*
 * Turns text and nlohmann JSON values into JSON text by appending to one output string. The public
 * functions create that string and hand it to append_string or to a recursive writer, compact or
 * sorted and indented, which walks objects and arrays and passes the rest to append_scalar. String
 * values and member names alike go through append_string, so escaping and the repair of malformed
 * UTF-8 are decided in one place.
 */
#include "support/json/write.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/encoding/utf8.hpp"

namespace zenvaro::json {
namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";
constexpr char hex_digits[] = "0123456789abcdef";

void append_string(std::string& out, std::string_view text) {
  out.push_back('"');
  while (!text.empty()) {
    const char c = text.front();
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (static_cast<std::uint8_t>(c) < 0x20) {
          out += "\\u00";
          out.push_back(hex_digits[static_cast<std::uint8_t>(c) >> 4]);
          out.push_back(hex_digits[static_cast<std::uint8_t>(c) & 0x0F]);
        } else {
          // Gets the whole remaining text, so that a sequence of several bytes can be judged at
          // once. A step has to cover at least one byte or the loop would not end.
          const encoding::Utf8Step step = encoding::next_utf8(text);
          out += step.valid ? text.substr(0, step.length) : replacement_character;
          text.remove_prefix(step.length);
          // The step has already been removed; going on to remove_prefix(1) would drop one more
          // byte, perhaps a quotation mark that needs escaping.
          continue;
        }
    }
    text.remove_prefix(1);
  }
  out.push_back('"');
}

template <typename Json>
void append_scalar(std::string& out, const Json& value) {
  // value_t is one enum shared by json and ordered_json, so these labels serve both.
  switch (value.type()) {
    case nlohmann::json::value_t::string:
      append_string(out, value.template get_ref<const std::string&>());
      break;
    case nlohmann::json::value_t::boolean:
      out += value.template get<bool>() ? "true" : "false";
      break;
    case nlohmann::json::value_t::number_integer:
      out += std::to_string(value.template get<std::int64_t>());
      break;
    // Kept apart from the signed case because values above 9223372036854775807 do not fit
    // std::int64_t.
    case nlohmann::json::value_t::number_unsigned:
      out += std::to_string(value.template get<std::uint64_t>());
      break;
    case nlohmann::json::value_t::number_float:
      // Shortest form that reads back to the same double; NaN and infinities
      // have no JSON form and become null.
      out += value.dump();
      break;
    default:
      // null; binary and discarded values never come from JSON text.
      out += "null";
      break;
  }
}

template <typename Json>
void append_compact(std::string& out, const Json& value) {
  if (value.is_object()) {
    out.push_back('{');
    bool first = true;
    // Iterating the underlying container gives name and member together; iterating value itself
    // would give the members alone.
    for (const auto& [name, member] : value.template get_ref<const typename Json::object_t&>()) {
      if (!first) {
        out.push_back(',');
      }
      first = false;
      append_string(out, name);
      out.push_back(':');
      append_compact(out, member);
    }
    out.push_back('}');
  } else if (value.is_array()) {
    out.push_back('[');
    bool first = true;
    for (const auto& element : value) {
      if (!first) {
        out.push_back(',');
      }
      first = false;
      append_compact(out, element);
    }
    out.push_back(']');
  } else {
    append_scalar(out, value);
  }
}

void append_line_start(std::string& out, std::size_t depth) {
  out.push_back('\n');
  out.append(2 * depth, ' ');
}

template <typename Json>
void append_sorted_pretty(std::string& out, const Json& value, std::size_t depth) {
  // Empty containers fail this test and the array test below, so they stay on one line instead of
  // opening a block.
  if (value.is_object() && !value.empty()) {
    using Member = typename Json::object_t::value_type;
    // Pointers are sorted because value is const and so are the names in its stored pairs. They
    // stay valid as long as value is not modified, which holds during this call.
    std::vector<const Member*> members;
    for (const Member& member : value.template get_ref<const typename Json::object_t&>()) {
      members.push_back(&member);
    }
    // std::string compares its characters as unsigned bytes.
    std::sort(members.begin(), members.end(), [](const Member* a, const Member* b) { return a->first < b->first; });
    out.push_back('{');
    for (std::size_t index = 0; index < members.size(); ++index) {
      append_line_start(out, depth + 1);
      append_string(out, members[index]->first);
      out += ": ";
      // A nested container opens on the line of its name; the depth passed on puts its members two
      // spaces further in and its closing bracket level with the name.
      append_sorted_pretty(out, members[index]->second, depth + 1);
      if (index + 1 < members.size()) {
        out.push_back(',');
      }
    }
    append_line_start(out, depth);
    out.push_back('}');
  } else if (value.is_array() && !value.empty()) {
    out.push_back('[');
    for (std::size_t index = 0; index < value.size(); ++index) {
      append_line_start(out, depth + 1);
      append_sorted_pretty(out, value[index], depth + 1);
      if (index + 1 < value.size()) {
        out.push_back(',');
      }
    }
    append_line_start(out, depth);
    out.push_back(']');
  } else if (value.is_object()) {
    out += "{}";
  } else if (value.is_array()) {
    out += "[]";
  } else {
    append_scalar(out, value);
  }
}

}  // namespace

std::string write_json_string(std::string_view text) {
  std::string out;
  append_string(out, text);
  return out;
}

std::string write_compact_json(const nlohmann::json& value) {
  std::string out;
  append_compact(out, value);
  return out;
}

std::string write_compact_json(const nlohmann::ordered_json& value) {
  std::string out;
  append_compact(out, value);
  return out;
}

std::string write_sorted_pretty_json(const nlohmann::json& value) {
  std::string out;
  append_sorted_pretty(out, value, 0);
  return out;
}

std::string write_sorted_pretty_json(const nlohmann::ordered_json& value) {
  std::string out;
  append_sorted_pretty(out, value, 0);
  return out;
}

}  // namespace zenvaro::json
