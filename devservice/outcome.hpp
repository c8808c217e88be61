#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace zenvaro::devservice {

// The error half of an Outcome, tagged so that T and E may be the same type.
template <class E>
struct Failure {
  E error;
};

template <class E>
[[nodiscard]] Failure<std::decay_t<E>> fail(E&& error) {
  return Failure<std::decay_t<E>>{std::forward<E>(error)};
}

// A value or the reason there is none. Errors travel as values; nothing here throws.
template <class T, class E = std::string>
class [[nodiscard]] Outcome {
 public:
  Outcome(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  template <class U>
    requires std::is_constructible_v<E, U&&>
  Outcome(Failure<U> failure) : state_(std::in_place_index<1>, Failure<E>{E(std::move(failure.error))}) {}

  [[nodiscard]] bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  [[nodiscard]] const T& value() const& { return std::get<0>(state_); }
  [[nodiscard]] T& value() & { return std::get<0>(state_); }
  [[nodiscard]] T&& value() && { return std::get<0>(std::move(state_)); }
  [[nodiscard]] const E& error() const { return std::get<1>(state_).error; }

 private:
  std::variant<T, Failure<E>> state_;
};

// For operations that either succeed or give a reason.
struct Done {};

}  // namespace zenvaro::devservice
