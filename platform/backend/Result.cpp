/*
 * Maps error codes to fixed texts and back. Error::Message() writes the text as a prefix and
 * HasErrorCode() looks for it, so rewording one changes what callers match on.
 */
#include "backend/Result.h"

namespace backend {

const char* ErrorCodeText(ErrorCode code) {
  switch (code) {
    case ErrorCode::InvalidArgument: return "Invalid argument";
    case ErrorCode::NotFound: return "Not found";
    case ErrorCode::AlreadyExists: return "Already exists";
    case ErrorCode::PermissionDenied: return "Permission denied";
    case ErrorCode::Unauthenticated: return "Unauthenticated";
    case ErrorCode::FailedPrecondition: return "Failed precondition";
    case ErrorCode::Unavailable: return "Unavailable";
    case ErrorCode::Internal: return "Internal";
  }
  return "Internal";
}

std::optional<ErrorCode> ErrorCodeOfText(std::string_view text) {
  // A new code must be added to this list as well as to the switch, or its text is not recognised.
  for (ErrorCode code : {ErrorCode::InvalidArgument, ErrorCode::NotFound, ErrorCode::AlreadyExists, ErrorCode::PermissionDenied,
                         ErrorCode::Unauthenticated, ErrorCode::FailedPrecondition, ErrorCode::Unavailable, ErrorCode::Internal}) {
    if (text == ErrorCodeText(code)) return code;
  }
  return std::nullopt;
}

std::string Error::Message() const { return std::string(ErrorCodeText(code)) + ": " + detail; }

bool HasErrorCode(std::string_view message, ErrorCode code) {
  // The colon makes the whole kind text match: "Not found: x" fits NotFound, "Not foundable: x"
  // doesn't. A message shorter than the prefix simply compares unequal.
  const std::string prefix = std::string(ErrorCodeText(code)) + ":";
  return message.substr(0, prefix.size()) == prefix;
}

}  // namespace backend
