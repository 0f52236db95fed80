// Result<T, E>: a value or an error, for fallible steps that report failures as values.
// Mirrors the member names of std::expected (has_value, value, error, operator bool) so
// the code reads the same once the standard type is available.
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "util/invariant.h"

namespace quillspan {

// The error half of a Result, built with `unexpected(message)`.
template <typename E>
struct Unexpected {
  E error;
};

template <typename E>
Unexpected<std::decay_t<E>> unexpected(E&& error) {
  return Unexpected<std::decay_t<E>>{std::forward<E>(error)};
}

// A string error built from a character literal is held as std::string.
inline Unexpected<std::string> unexpected(const char* error) {
  return Unexpected<std::string>{std::string(error)};
}

// Holds either a T or an error E (the error message by default).
template <typename T, typename E = std::string>
class [[nodiscard]] Result {
 public:
  Result(T value) : m_data(std::in_place_index<0>, std::move(value)) {}  // NOLINT
  template <typename U>
  Result(Unexpected<U> error)  // NOLINT
      : m_data(std::in_place_index<1>, E(std::move(error.error))) {}

  bool has_value() const { return m_data.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & {
    check(has_value(), "Result::value() called on an error");
    return std::get<0>(m_data);
  }
  const T& value() const& {
    check(has_value(), "Result::value() called on an error");
    return std::get<0>(m_data);
  }
  T&& value() && {
    check(has_value(), "Result::value() called on an error");
    return std::get<0>(std::move(m_data));
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  E& error() & {
    check(!has_value(), "Result::error() called on a value");
    return std::get<1>(m_data);
  }
  const E& error() const& {
    check(!has_value(), "Result::error() called on a value");
    return std::get<1>(m_data);
  }
  E&& error() && {
    check(!has_value(), "Result::error() called on a value");
    return std::get<1>(std::move(m_data));
  }

 private:
  std::variant<T, E> m_data;
};

// A fallible step with nothing to return: success or an error.
template <typename E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  template <typename U>
  Result(Unexpected<U> error) : m_error(E(std::move(error.error))), m_failed(true) {}  // NOLINT

  bool has_value() const { return !m_failed; }
  explicit operator bool() const { return has_value(); }
  void value() const { check(has_value(), "Result::value() called on an error"); }
  const E& error() const& {
    check(m_failed, "Result::error() called on a value");
    return m_error;
  }
  E&& error() && {
    check(m_failed, "Result::error() called on a value");
    return std::move(m_error);
  }

 private:
  E m_error{};
  bool m_failed = false;
};

}  // namespace quillspan
