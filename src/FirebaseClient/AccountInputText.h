#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What the sign-in screen does with typed e-mails and passwords before it checks or sends them.
class AccountInputText {
 public:
  AccountInputText() = delete;

  // Without the white space (Unicode's, not only ASCII) at both ends.
  static std::string Trim(std::string_view text);
  // Capital letters lowered: Latin (ASCII and Latin-1) and Cyrillic; others are kept.
  static std::string ToLower(std::string_view text);
  // Length in UTF-16 code units (a character beyond the basic plane counts twice).
  static std::size_t Utf16Length(std::string_view text);
};
