/*
 * Walks byte strings one code point at a time, with a single strict decoder deciding what counts
 * as valid. Counting, cutting, trimming and sanitizing all step by its result, and an invalid byte
 * advances them by exactly one, so they agree on where characters begin and every loop ends.
 */
#include "ui/Utf8.h"

namespace ui {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes one well-formed sequence; returns its length, or 0 when the bytes are not valid UTF-8
// (overlong forms, surrogates and values past U+10FFFF included).
std::size_t Decode(std::string_view text, std::size_t offset, char32_t& out) {
  // The cast avoids sign extension of bytes from 0x80 up. The lead byte is read unchecked, so the
  // offset must be below the text's size.
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[offset + i]); };
  const std::size_t left = text.size() - offset;
  const unsigned char lead = at(0);
  if (lead < 0x80) {
    out = lead;
    return 1;
  }
  std::size_t length = 0;
  char32_t value = 0;
  // The smallest value that needs this length; anything lower is an overlong form. The bytes C0 80
  // decode to 0, below 0x80, and are rejected.
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (left < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if (!IsContinuation(at(i))) return 0;
    // Each continuation byte adds six bits: C3 A9 starts with 3, then (3 << 6) | 0x29 gives 0xE9.
    value = (value << 6) | (at(i) & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  out = value;
  return length;
}

}  // namespace

std::size_t Utf8::SequenceLength(std::string_view text, std::size_t offset) {
  char32_t ignored = 0;
  std::size_t length = Decode(text, offset, ignored);
  // Never 0, since callers add the result to their offset and would otherwise loop forever.
  return length == 0 ? 1 : length;
}

char32_t Utf8::Next(std::string_view text, std::size_t& offset) {
  char32_t value = 0;
  std::size_t length = Decode(text, offset, value);
  if (length == 0) {
    offset += 1;
    return kReplacement;
  }
  offset += length;
  return value;
}

void Utf8::Append(std::string& text, char32_t cp) {
  // Surrogates and values past the range have no valid encoding, so replacing them keeps the
  // output well formed.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x80) {
    text.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    text.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    text.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    // For example, 0x20AC is written as E2 82 AC.
    text.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    text.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    text.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    text.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string Utf8::Sanitize(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  for (std::size_t offset = 0; offset < text.size();) {
    char32_t value = 0;
    std::size_t length = Decode(text, offset, value);
    if (length == 0) {
      // One replacement per bad byte: a sequence cut to E2 82 becomes two U+FFFD. The result can
      // therefore outgrow the reserved size.
      Append(clean, kReplacement);
      offset += 1;
    } else {
      clean.append(text.substr(offset, length));
      offset += length;
    }
  }
  return clean;
}

std::size_t Utf8::Length(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t offset = 0; offset < text.size(); offset += SequenceLength(text, offset)) ++count;
  return count;
}

std::string_view Utf8::Prefix(std::string_view text, std::size_t maxCharacters) {
  std::size_t offset = 0;
  // Stops at whichever comes first, the limit or the end, so a short text is returned whole.
  for (std::size_t count = 0; count < maxCharacters && offset < text.size(); ++count) offset += SequenceLength(text, offset);
  return text.substr(0, offset);
}

bool Utf8::IsWhiteSpace(char32_t c) {
  return c == U' ' || (c >= U'\t' && c <= U'\r') || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view Utf8::Trim(std::string_view text) {
  // The text's size marks "no visible character yet". For " a b ", begin becomes 1 and end 4,
  // giving "a b"; a blank text leaves begin above end and gives an empty view.
  std::size_t begin = text.size();
  std::size_t end = 0;
  for (std::size_t offset = 0; offset < text.size();) {
    const std::size_t start = offset;
    // Next moves the offset even when the character is skipped. Invalid bytes decode to U+FFFD,
    // which is not white space, so they are kept.
    if (IsWhiteSpace(Next(text, offset))) continue;
    if (begin == text.size()) begin = start;
    end = offset;
  }
  return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

bool Utf8::PopBack(std::string& text) {
  if (text.empty()) return false;
  // Walk back over continuation bytes to the lead byte, then check the sequence is whole.
  std::size_t start = text.size() - 1;
  while (start > 0 && text.size() - start < 4 && IsContinuation(static_cast<unsigned char>(text[start]))) --start;
  // A broken tail loses just its last byte: in "a" followed by a stray 80, the walk reaches "a",
  // whose length of 1 does not meet the end.
  if (start + SequenceLength(text, start) != text.size()) start = text.size() - 1;
  text.erase(start);
  return true;
}

}  // namespace ui
