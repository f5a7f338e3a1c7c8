#pragma once
// A value, or the message that says why there is none. Every fallible
// operation of the library returns one; no exception leaves a module.

#include <string>
#include <utility>
#include <variant>

namespace tv {

struct Failure {
  std::string message;
};

template <class T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}
  Result(Failure f) : v_(std::move(f)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  const T& value() const& { return std::get<0>(v_); }
  T& value() & { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  const T* operator->() const { return &std::get<0>(v_); }
  T* operator->() { return &std::get<0>(v_); }
  const T& operator*() const& { return std::get<0>(v_); }
  T& operator*() & { return std::get<0>(v_); }

  const std::string& message() const { return std::get<1>(v_).message; }
  Failure failure() const { return std::get<1>(v_); }

 private:
  std::variant<T, Failure> v_;
};

// For operations that give nothing but may fail.
struct Unit {};
using Status = Result<Unit>;
inline Status ok_status() { return Unit{}; }

// Each caller adds the place it knows: "{place} : {message}".
template <class T>
Result<T> at(std::string_view place, Result<T> r) {
  if (r.ok()) return r;
  return Failure{std::string(place) + " : " + r.message()};
}

}  // namespace tv
