#pragma once

// The result of reading JSON: a value, or a description of the first fault
// found. The description is meant for people ("missing field `items`").

#include <string>
#include <utility>
#include <variant>

namespace zenvaro::json {

struct DecodeError {
  std::string message;

  friend bool operator==(const DecodeError&, const DecodeError&) = default;
};

template <typename T>
class [[nodiscard]] Decoded {
 public:
  using value_type = T;

  Decoded(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Decoded(DecodeError error) : state_(std::in_place_index<1>, std::move(error)) {}

  [[nodiscard]] bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  // Reading the value of a failure is a programming error (it throws
  // std::bad_variant_access), as with std::optional.
  [[nodiscard]] T& value() & { return std::get<0>(state_); }
  [[nodiscard]] const T& value() const& { return std::get<0>(state_); }
  [[nodiscard]] T&& value() && { return std::get<0>(std::move(state_)); }
  [[nodiscard]] T& operator*() & { return value(); }
  [[nodiscard]] const T& operator*() const& { return value(); }
  [[nodiscard]] T&& operator*() && { return std::move(*this).value(); }
  [[nodiscard]] T* operator->() { return &value(); }
  [[nodiscard]] const T* operator->() const { return &value(); }

  [[nodiscard]] const DecodeError& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, DecodeError> state_;
};

}  // namespace zenvaro::json
