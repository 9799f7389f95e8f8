/*
 * Expands the format in one left-to-right pass and gives up at the first malformed brace or
 * placeholder, so a partly filled text is never returned.
 */
#include "Core/CompositeFormat.h"

std::optional<std::string> CompositeFormat::Apply(std::string_view format, std::span<const std::string> arguments) {
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c == '}') {
      if (i + 1 >= format.size() || format[i + 1] != '}') return std::nullopt;
      out += '}';
      ++i;
      continue;
    }
    if (c != '{') {
      out += c;
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '{') {
      out += '{';
      ++i;
      continue;
    }
    const std::size_t close = format.find('}', i + 1);
    // Refuses "{}" and more than nine digits, so index stays at or below 999999999 and cannot
    // overflow.
    if (close == std::string_view::npos || close == i + 1 || close - i - 1 > 9) return std::nullopt;
    std::size_t index = 0;
    for (char digit : format.substr(i + 1, close - i - 1)) {
      if (digit < '0' || digit > '9') return std::nullopt;
      index = index * 10 + static_cast<std::size_t>(digit - '0');
    }
    if (index >= arguments.size()) return std::nullopt;
    out += arguments[index];
    // Argument text is not rescanned, so braces inside it stay as they are.
    i = close;
  }
  return out;
}
