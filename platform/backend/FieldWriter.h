#pragma once

#include "backend/ValueConversion.h"

namespace backend {

// Writes a stored record's members as fields under their stored names.
class FieldWriter {
 public:
  template <class T>
  void Field(const char* name, const T& value) {
    fields_[name] = ToValue(value);
  }
  Map& fields() { return fields_; }

 private:
  Map fields_;
};

template <StoredRecord T>
Value ToValue(const T& record) {
  FieldWriter writer;
  T copy = record;  // BindFields takes a mutable record; the writer only reads it
  BindFields(writer, copy);
  return Value(std::move(writer.fields()));
}

// The record's members as a document's fields.
template <StoredRecord T>
Map ToFields(const T& record) {
  return ToValue(record).asMap();
}

}  // namespace backend
