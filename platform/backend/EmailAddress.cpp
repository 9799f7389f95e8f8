/*
 * Brings e-mail text to one comparable form and checks its shape. Validate normalises first, so
 * its limits apply to the trimmed, lowered text that it returns.
 */
#include "backend/EmailAddress.h"

#include <algorithm>

#include "backend/ValueCodec.h"

namespace backend {

namespace {

// Unlike std::isspace, this does not depend on the locale and accepts negative char values.
bool IsAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

std::string EmailAddress::Normalize(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && IsAsciiSpace(text[begin])) ++begin;
  while (end > begin && IsAsciiSpace(text[end - 1])) --end;
  std::string normalized = text.substr(begin, end - begin);
  for (char& c : normalized) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return normalized;
}

Result<std::string> EmailAddress::Validate(const std::string& text) {
  const std::string email = Normalize(text);
  const auto invalid = [] { return MakeError(ErrorCode::InvalidArgument, "the e-mail address is not valid"); };
  if (email.size() > 254 || !ValueCodec::IsValidUtf8(email)) return invalid();
  const auto at = email.find('@');
  if (at == std::string::npos || at == 0 || at + 1 == email.size() || email.find('@', at + 1) != std::string::npos) return invalid();
  // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and count as
  // control characters.
  if (std::any_of(email.begin(), email.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == ' '; })) {
    return invalid();
  }
  return email;
}

std::string EmailAddress::LocalPart(const std::string& normalized) { return normalized.substr(0, normalized.find('@')); }

}  // namespace backend
