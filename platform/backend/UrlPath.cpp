/*
 * Writes a document path as percent-encoded segments joined by '/', and reads such text back byte
 * by byte.
 */
#include "backend/UrlPath.h"

#include <cctype>

#include "engine/HexDigits.h"

namespace backend {

std::string UrlPath::Encode(const ResourcePath& path) {
  static const char* kHex = "0123456789ABCDEF";
  std::string text;
  for (const std::string& segment : path.segments()) {
    if (!text.empty()) text += '/';
    // The unsigned type keeps bytes from 0x80 up valid for isalnum and for the table index; a '/'
    // inside a segment (0x2F) becomes "%2F".
    for (unsigned char c : segment) {
      if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
        text += static_cast<char>(c);
      } else {
        text += '%';
        text += kHex[c >> 4];
        text += kHex[c & 15];
      }
    }
  }
  return text;
}

std::optional<ResourcePath> UrlPath::Decode(std::string_view target) {
  ResourcePath path;
  std::string segment;
  const auto finish = [&] {
    path = path.Child(segment);
    segment.clear();
  };
  for (std::size_t i = 0; i < target.size(); ++i) {
    const char c = target[i];
    // Only a literal '/' ends a segment; one decoded from "%2F" stays inside it.
    if (c == '/') {
      finish();
    } else if (c == '%') {
      if (i + 2 >= target.size()) return std::nullopt;
      const int high = engine::HexDigits::Value(target[i + 1]), low = engine::HexDigits::Value(target[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      segment += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      segment += c;
    }
  }
  // The last segment has no '/' after it, so it is added here, even when empty.
  finish();
  return path;
}

}  // namespace backend
