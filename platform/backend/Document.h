#pragma once

#include <memory>
#include <optional>
#include <string>

#include "backend/ConversionReport.h"
#include "backend/FieldReader.h"
#include "backend/ResourcePath.h"
#include "backend/Value.h"

namespace backend {

// A document as read at one moment: its path, whether it exists, and its fields. Cheap to
// copy (the fields are shared).
class Document {
 public:
  Document() = default;
  Document(ResourcePath path, std::optional<Map> fields);

  const ResourcePath& path() const { return path_; }
  const std::string& id() const { return path_.id(); }
  bool exists() const { return fields_ != nullptr; }
  // The fields by name; empty when the document does not exist.
  const Map& fields() const;
  // The stored value of one field, or null when absent.
  const Value* Find(const std::string& field) const;

  // One field as a typed value: nothing when the field is absent or does not fit T
  // (the conversions of ValueConversion.h).
  template <class T>
  std::optional<T> FieldAs(const std::string& field) const {
    const Value* value = Find(field);
    T converted{};
    if (value == nullptr || !FromValue(*value, converted)) return std::nullopt;
    return converted;
  }

  // The document as a stored record, or nothing when the document does not exist. Fields
  // the record names but the document lacks, or holds in another type, keep the record's
  // defaults and are listed in `report`.
  template <StoredRecord Record>
  std::optional<Record> ToRecord(ConversionReport* report = nullptr) const {
    if (!exists()) return std::nullopt;
    Record record{};
    FieldReader reader(*fields_, report);
    BindFields(reader, record);
    return record;
  }

 private:
  ResourcePath path_;
  std::shared_ptr<const Map> fields_;
};

}  // namespace backend
