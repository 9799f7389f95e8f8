#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

// Fills a format text whose "{0}", "{1}", ... stand for the arguments, in the composite style:
// "{{" and "}}" write a brace. Formats come from scene settings, so a malformed one (a stray
// brace, a placeholder that is not a plain index or names no argument) is answered with
// nothing instead of an exception.
class CompositeFormat {
 public:
  CompositeFormat() = delete;

  static std::optional<std::string> Apply(std::string_view format, std::span<const std::string> arguments);
};
