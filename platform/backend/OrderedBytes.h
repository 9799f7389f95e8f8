#pragma once

#include <string>

#include "backend/Value.h"

namespace backend {

// An index key's value (IndexKey::value: an integer, a double or a text) as bytes whose
// order, compared byte by byte with a shorter prefix first, is CompareValues' order within
// one kind. Stores whose columns cannot hold SQLite's mixed integers, doubles and texts keep
// these bytes instead.
//
// A number is the largest double not above it (8 bytes, sign-flipped so that the bytes sort
// like the numbers), then how far the number lies above that double (2 bytes; only integers
// beyond 2^53 have a remainder, below 2^11). So integers and doubles compare exactly, and 1
// and 1.0 give the same bytes. A text is its UTF-8 bytes.
class OrderedBytes {
 public:
  static std::string Of(const Value& keyValue);
  // Of(), as a text value to bind.
  static Value AsValue(const Value& keyValue) { return Value(Of(keyValue)); }
};

}  // namespace backend
