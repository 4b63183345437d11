// A value or an error, for functions that report failure as a value.
#pragma once

#include <utility>
#include <variant>

namespace kv {

template <class E>
struct Unexpected {
  E error;
};

// The decayed type makes the wrapper own its error: an lvalue is copied, an rvalue moved, and a
// string literal kept as a const char*.
template <class E>
Unexpected<std::decay_t<E>> unexpected(E&& e) {
  return {std::forward<E>(e)};
}

// The alternatives are told apart by index, not by type, so T and E may be the same, as in
// Expected<std::string, std::string>. Reading the one not held throws std::bad_variant_access, so
// test has_value() first.
template <class T, class E>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  // G need only convert to E.
  template <class G>
  Expected(Unexpected<G> e) : v_(std::in_place_index<1>, std::move(e.error)) {}

  bool has_value() const { return v_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  E& error() & { return std::get<1>(v_); }
  const E& error() const& { return std::get<1>(v_); }
  E&& error() && { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, E> v_;
};

// Success without a value.
struct Unit {};

}  // namespace kv
