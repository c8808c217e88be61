#pragma once

// Reads one JSON object into a record, member by member. Each read returns
// the member's value, or an empty/default value once something is wrong; the
// first fault is kept and `finish` hands it back instead of the record. Members
// the record does not read are ignored.
//
//   ObjectReader reader(value);
//   Alert alert;
//   alert.id = reader.required_string("id");
//   alert.last_fired_at = reader.string_or_null("last_fired_at");
//   return reader.finish(std::move(alert));

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/json/decoded.hpp"

namespace zenvaro::json {

// A member's name and, optionally, a second name the same member may be sent
// under. Sending both at once is a fault.
struct MemberName {
  constexpr MemberName(const char* primary) : name(primary) {}
  constexpr MemberName(std::string_view primary) : name(primary) {}
  constexpr MemberName(std::string_view primary, std::string_view alternative)
      : name(primary), alias(alternative) {}

  std::string_view name;
  std::string_view alias;
};

class ObjectReader {
 public:
  // `value` must outlive the reader; anything but an object is a fault.
  explicit ObjectReader(const nlohmann::json& value);

  // A string that must be present.
  [[nodiscard]] std::string required_string(MemberName name);
  // A string, or null; absent and null both give nothing.
  [[nodiscard]] std::optional<std::string> string_or_null(MemberName name);
  [[nodiscard]] bool required_bool(MemberName name);
  // A boolean that may be left out (but not sent as null).
  [[nodiscard]] std::optional<bool> optional_bool(MemberName name);
  // An integer >= 0 written without fraction or exponent.
  [[nodiscard]] std::uint64_t required_whole_number(MemberName name);
  // An object, or null; absent and null both give nullptr. The pointer
  // refers into the value given to the constructor.
  [[nodiscard]] const nlohmann::json* object_or_null(MemberName name);

  // An array that must be present, each element read by `decode_element`,
  // a callable taking `const nlohmann::json&` and returning a Decoded<T>.
  template <typename Decode>
  [[nodiscard]] auto required_array(MemberName name, Decode&& decode_element)
      -> std::vector<typename std::invoke_result_t<Decode&, const nlohmann::json&>::value_type> {
    std::vector<typename std::invoke_result_t<Decode&, const nlohmann::json&>::value_type> records;
    const nlohmann::json* array = typed(require(name), name, nlohmann::json::value_t::array, "an array");
    if (array == nullptr) {
      return records;
    }
    records.reserve(array->size());
    for (std::size_t index = 0; index < array->size(); ++index) {
      auto record = decode_element((*array)[index]);
      if (!record) {
        fail(std::string(name.name) + "[" + std::to_string(index) + "]: " + record.error().message);
        return {};
      }
      records.push_back(std::move(*record));
    }
    return records;
  }

  // Records a fault found by the caller's own checks; the first fault wins.
  void fail(std::string message);

  [[nodiscard]] bool ok() const { return !error_.has_value(); }

  template <typename T>
  [[nodiscard]] Decoded<T> finish(T record) const {
    if (error_) {
      return *error_;
    }
    return Decoded<T>(std::move(record));
  }

 private:
  // The member's value; nullptr when it is absent or the reader has failed.
  const nlohmann::json* find(MemberName name);
  // As find, but an absent member is a fault.
  const nlohmann::json* require(MemberName name);
  // `value` when it has the JSON type `type`; otherwise a fault and nullptr.
  const nlohmann::json* typed(const nlohmann::json* value, MemberName name, nlohmann::json::value_t type,
                              std::string_view expected);

  const nlohmann::json::object_t* members_ = nullptr;
  std::optional<DecodeError> error_;
};

}  // namespace zenvaro::json
