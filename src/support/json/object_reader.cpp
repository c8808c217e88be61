/*
 * Turns each read into a lookup, a type check and a fallback value. The public reads call find or
 * require, pass the pointer through typed where one JSON type is expected, and map nullptr to an
 * empty result. Faults go through fail, which keeps the first message; from then on find returns
 * nullptr, so later reads fall to their defaults and a caller can wait until finish to test for
 * failure.
 */
#include "support/json/object_reader.hpp"

namespace zenvaro::json {
namespace {

std::string quoted(std::string_view name) { return "`" + std::string(name) + "`"; }

}  // namespace

ObjectReader::ObjectReader(const nlohmann::json& value) {
  if (value.is_object()) {
    // No copy is made. In the other branch members_ stays null, and the fault recorded there makes
    // find return before using it.
    members_ = &value.get_ref<const nlohmann::json::object_t&>();
  } else {
    fail(std::string("invalid type: ") + value.type_name() + ", expected an object");
  }
}

void ObjectReader::fail(std::string message) {
  if (!error_) {
    error_ = DecodeError{std::move(message)};
  }
}

const nlohmann::json* ObjectReader::find(MemberName name) {
  if (!ok()) {
    return nullptr;
  }
  const auto primary = members_->find(name.name);
  // An empty alias means that none was given, so a member whose name is the empty string is not
  // taken for it.
  const auto alternative = name.alias.empty() ? members_->end() : members_->find(name.alias);
  if (primary != members_->end() && alternative != members_->end()) {
    fail("duplicate field " + quoted(name.name));
    return nullptr;
  }
  if (primary != members_->end()) {
    return &primary->second;
  }
  if (alternative != members_->end()) {
    return &alternative->second;
  }
  return nullptr;
}

const nlohmann::json* ObjectReader::require(MemberName name) {
  const nlohmann::json* value = find(name);
  if (value == nullptr) {
    // A nullptr can also mean that the reader has already failed or that find has just reported a
    // duplicate; fail then keeps that earlier message.
    fail("missing field " + quoted(name.name));
  }
  return value;
}

const nlohmann::json* ObjectReader::typed(const nlohmann::json* value, MemberName name,
                                          nlohmann::json::value_t type, std::string_view expected) {
  // A nullptr passes through without a new fault, because whether absence is wrong was settled by
  // the choice of find or require.
  if (value == nullptr || value->type() == type) {
    return value;
  }
  fail("invalid type for " + quoted(name.name) + ": " + value->type_name() + ", expected " + std::string(expected));
  return nullptr;
}

std::string ObjectReader::required_string(MemberName name) {
  const nlohmann::json* value = typed(require(name), name, nlohmann::json::value_t::string, "a string");
  return value == nullptr ? std::string() : value->get_ref<const std::string&>();
}

std::optional<std::string> ObjectReader::string_or_null(MemberName name) {
  const nlohmann::json* value = find(name);
  // Null has to leave before typed, which would refuse it as not being a string.
  if (value == nullptr || value->is_null()) {
    return std::nullopt;
  }
  value = typed(value, name, nlohmann::json::value_t::string, "a string or null");
  if (value == nullptr) {
    return std::nullopt;
  }
  return value->get_ref<const std::string&>();
}

bool ObjectReader::required_bool(MemberName name) {
  const nlohmann::json* value = typed(require(name), name, nlohmann::json::value_t::boolean, "a boolean");
  // The result false also stands for a failed read; only ok or finish tells the two apart.
  return value != nullptr && value->get<bool>();
}

std::optional<bool> ObjectReader::optional_bool(MemberName name) {
  const nlohmann::json* value = typed(find(name), name, nlohmann::json::value_t::boolean, "a boolean");
  if (value == nullptr) {
    return std::nullopt;
  }
  return value->get<bool>();
}

// Does not use typed, because the library has separate types for unsigned, signed and
// floating-point numbers and each needs its own answer here.
std::uint64_t ObjectReader::required_whole_number(MemberName name) {
  const nlohmann::json* value = require(name);
  if (value == nullptr) {
    return 0;
  }
  // The reader stores non-negative integers as unsigned and negative ones as
  // signed; "-0" is the one signed value that is still whole and >= 0.
  if (value->is_number_unsigned()) {
    return value->get<std::uint64_t>();
  }
  if (value->is_number_integer() && value->get<std::int64_t>() == 0) {
    return 0;
  }
  if (value->is_number_integer()) {
    fail("invalid value for " + quoted(name.name) + ": " + std::to_string(value->get<std::int64_t>()) +
         ", expected a non-negative whole number");
  } else if (value->is_number_float()) {
    // Also integers too large for 64 bits, which the reader keeps as floating point.
    fail("invalid value for " + quoted(name.name) + ": a number with a fraction or exponent, expected a "
         "non-negative whole number");
  } else {
    fail("invalid type for " + quoted(name.name) + ": " + value->type_name() +
         ", expected a non-negative whole number");
  }
  return 0;
}

const nlohmann::json* ObjectReader::object_or_null(MemberName name) {
  const nlohmann::json* value = find(name);
  if (value == nullptr || value->is_null()) {
    return nullptr;
  }
  // A nullptr from here comes with a fault, unlike the one above for absent or null.
  return typed(value, name, nlohmann::json::value_t::object, "an object or null");
}

}  // namespace zenvaro::json
