/*
 * Converts window records to and from JSON text, without a disk or a display. Reading runs from
 * parse_window_states through read_record to the typed member readers, which refuse a wrong value
 * rather than convert it, so a record is taken whole or not at all. Writing builds an ordered
 * document member by member. keep_stored_position stands apart from both and merges two records
 * before one is written.
 */
#include "shell/gtk/window_state.hpp"

#include <limits>

#include <nlohmann/json.hpp>

namespace zenvaro::shell::gtk {
namespace {

using nlohmann::json;

// Values are compared in 64 bits before they are narrowed: 4294967296 cast straight to 32 unsigned
// bits would pass as 0. On failure `out` keeps its value.
template <typename Int>
bool read_integer(const json& record, const char* name, Int& out) {
  const auto member = record.find(name);
  if (member == record.end() || !member->is_number_integer()) {
    return false;
  }
  // The parser stores integers without a minus sign as unsigned, so this branch needs only the
  // upper limit; 2147483648 is refused here for a signed 32-bit member.
  if (member->is_number_unsigned()) {
    const auto value = member->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) {
      return false;
    }
    out = static_cast<Int>(value);
    return true;
  }
  const auto value = member->get<std::int64_t>();
  // Negative numbers arrive here. For an unsigned member the lower limit is 0, which refuses -1.
  if (value < static_cast<std::int64_t>(std::numeric_limits<Int>::min()) ||
      value > static_cast<std::int64_t>(std::numeric_limits<Int>::max())) {
    return false;
  }
  out = static_cast<Int>(value);
  return true;
}

bool read_bool(const json& record, const char* name, bool& out) {
  const auto member = record.find(name);
  if (member == record.end() || !member->is_boolean()) {
    return false;
  }
  out = member->get<bool>();
  return true;
}

std::optional<WindowStateRecord> read_record(const json& value) {
  if (!value.is_object()) {
    return std::nullopt;
  }
  WindowStateRecord record;
  // The chain stops at the first member that fails, which leaves the later ones at their defaults;
  // the half-filled record is then dropped.
  const bool complete = read_integer(value, "width", record.width) && read_integer(value, "height", record.height) &&
                        read_integer(value, "x", record.x) && read_integer(value, "y", record.y) &&
                        read_integer(value, "prev_x", record.prev_x) &&
                        read_integer(value, "prev_y", record.prev_y) &&
                        read_bool(value, "maximized", record.maximized) &&
                        read_bool(value, "visible", record.visible) &&
                        read_bool(value, "decorated", record.decorated) &&
                        read_bool(value, "fullscreen", record.fullscreen);
  if (!complete) {
    return std::nullopt;
  }
  return record;
}

}  // namespace

WindowStateRecord keep_stored_position(WindowStateRecord measured, const std::optional<WindowStateRecord>& stored) {
  // Without a stored position, one that lies on no monitor: a later start
  // then centres the window as it does a window never placed.
  constexpr std::int32_t nowhere = std::numeric_limits<std::int32_t>::min();
  // Only the four position members of this stand-by record are used, so its zero size never
  // reaches the result.
  const WindowStateRecord position = stored.value_or(WindowStateRecord{0, 0, nowhere, nowhere, nowhere, nowhere});
  measured.x = position.x;
  measured.y = position.y;
  measured.prev_x = position.prev_x;
  measured.prev_y = position.prev_y;
  return measured;
}

WindowStates parse_window_states(std::string_view text) {
  WindowStates states;
  // The last argument turns exceptions off: broken text gives a discarded value, which is not an
  // object and so leaves by the same return as a valid array or number.
  const json document = json::parse(text, nullptr, false);
  if (!document.is_object()) {
    return states;
  }
  for (const auto& [label, value] : document.items()) {
    // A record that cannot be read costs only its own label; the loop goes on with the others.
    if (auto record = read_record(value)) {
      states.emplace(label, *record);
    }
  }
  return states;
}

std::string window_states_json(const WindowStates& states) {
  // Ordered, because the plain json type would sort the members by name. Starting from an explicit
  // object makes an empty map come out as {} and not as null.
  nlohmann::ordered_json document = nlohmann::ordered_json::object();
  for (const auto& [label, record] : states) {
    nlohmann::ordered_json value;
    value["width"] = record.width;
    value["height"] = record.height;
    value["x"] = record.x;
    value["y"] = record.y;
    value["prev_x"] = record.prev_x;
    value["prev_y"] = record.prev_y;
    value["maximized"] = record.maximized;
    value["visible"] = record.visible;
    value["decorated"] = record.decorated;
    value["fullscreen"] = record.fullscreen;
    document[label] = std::move(value);
  }
  return document.dump(2) + "\n";
}

}  // namespace zenvaro::shell::gtk
