#pragma once

#include <string>

#include "backend/Result.h"

namespace backend {

// Account e-mails. Two texts name the same account when they are equal after normalising:
// ASCII white space removed from both ends and ASCII letters lowered (other letters are kept
// as typed). A valid address has exactly one '@' with text on both sides, no white space or
// control characters, is UTF-8 and at most 254 bytes long.
class EmailAddress {
 public:
  static std::string Normalize(const std::string& text);
  // The normalised address, or InvalidArgument.
  static Result<std::string> Validate(const std::string& text);
  // The text before the '@' of a valid address.
  static std::string LocalPart(const std::string& normalized);
};

}  // namespace backend
