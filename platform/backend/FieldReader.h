#pragma once

#include <string>

#include "backend/ConversionReport.h"
#include "backend/ValueConversion.h"

namespace backend {

// Fills a stored record from a document's fields, matching names exactly (case-sensitive).
// A missing field or one of the wrong type leaves the record's member at its default and is
// noted in the report.
class FieldReader {
 public:
  explicit FieldReader(const Map& fields, ConversionReport* report = nullptr) : fields_(fields), report_(report) {}

  template <class T>
  void Field(const char* name, T& target) {
    const auto found = fields_.find(name);
    if (found == fields_.end()) {
      if (report_ != nullptr) report_->missing.emplace_back(name);
      return;
    }
    T converted{};
    if (FromValue(found->second, converted)) {
      target = std::move(converted);
    } else if (report_ != nullptr) {
      report_->mistyped.emplace_back(name);
    }
  }

 private:
  const Map& fields_;
  ConversionReport* report_;
};

template <StoredRecord T>
bool FromValue(const Value& value, T& out) {
  if (value.type() != Value::Type::Map) return false;
  FieldReader reader(value.asMap());
  BindFields(reader, out);
  return true;
}

}  // namespace backend
