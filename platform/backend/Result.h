#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace backend {

// The kinds of failure the backend reports. A failed task's message starts with the kind's
// text ("Permission denied: ..."), so callers that only see the message can still tell them apart.
enum class ErrorCode {
  InvalidArgument,
  NotFound,
  AlreadyExists,
  PermissionDenied,
  Unauthenticated,
  FailedPrecondition,
  Unavailable,
  Internal,
};

const char* ErrorCodeText(ErrorCode code);
// The code whose text this is; none for a text no code has.
std::optional<ErrorCode> ErrorCodeOfText(std::string_view text);

struct Error {
  ErrorCode code = ErrorCode::Internal;
  std::string detail;

  // "<kind text>: <detail>", the text a failed task carries.
  std::string Message() const;
};

// True when a failed task's message was made from an error of `code`.
bool HasErrorCode(std::string_view message, ErrorCode code);

// A value or the error that prevented it. Expected failures travel as values inside the
// backend; only the API boundary turns them into faulted tasks.
template <class T>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Error error) : state_(std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  const Error& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

template <>
class Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return *error_; }

 private:
  std::optional<Error> error_;
};

inline Error MakeError(ErrorCode code, std::string detail) { return Error{code, std::move(detail)}; }

}  // namespace backend
