// A value next to the error that explains its absence. Nothing in the detection core throws:
// every operation that can fail hands back one of these and the caller decides.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace zelvo {

// What a caller may do differently about a failure; the text is for people, the kind for code.
enum class ErrorKind { None, TimedOut, Refused, Unreachable, Other };

class Error {
 public:
  Error() = default;
  explicit Error(std::string message, ErrorKind kind = ErrorKind::Other)
      : message_(std::move(message)), kind_(message_.empty() ? ErrorKind::None : kind) {}

  // An error without text would be indistinguishable from success, so emptiness means "no error".
  // Named, not a conversion to bool: a Result's bool means success, and `if (error)` beside
  // `if (result)` would read as the same test.
  bool failed() const { return !message_.empty(); }
  const std::string& message() const { return message_; }
  ErrorKind kind() const { return kind_; }
  bool timedOut() const { return kind_ == ErrorKind::TimedOut; }

  // Adds the operation that failed in front, the way the set-up failures name their call.
  Error within(const std::string& context) const { return Error(context + ": " + message_, kind_); }

 private:
  std::string message_;
  ErrorKind kind_ = ErrorKind::None;
};

// A wait whose absolute deadline passed before anything came.
inline Error deadlinePassed() {
  return Error("i/o timeout", ErrorKind::TimedOut);
}

template <typename T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  Result(Error error) : error_(std::move(error)) {
    if (!error_.failed())
      error_ = Error("unknown error");
  }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }

  const T& value() const& { return *value_; }
  T& value() & { return *value_; }
  T&& value() && { return std::move(*value_); }
  const T& operator*() const& { return *value_; }
  T& operator*() & { return *value_; }
  const T* operator->() const { return &*value_; }
  T* operator->() { return &*value_; }

  const Error& error() const { return error_; }

 private:
  std::optional<T> value_;
  Error error_;
};

}  // namespace zelvo
