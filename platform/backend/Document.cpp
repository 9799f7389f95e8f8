/*
 * Holds a document's fields behind a shared pointer to a const map, where a null pointer means
 * that the document does not exist.
 */
#include "backend/Document.h"

namespace backend {

Document::Document(ResourcePath path, std::optional<Map> fields)
    : path_(std::move(path)), fields_(fields ? std::make_shared<const Map>(std::move(*fields)) : nullptr) {}

const Map& Document::fields() const {
  // One static empty map, so the returned reference stays valid for a missing document.
  static const Map kEmpty;
  return fields_ != nullptr ? *fields_ : kEmpty;
}

const Value* Document::Find(const std::string& field) const {
  if (fields_ == nullptr) return nullptr;
  const auto found = fields_->find(field);
  return found == fields_->end() ? nullptr : &found->second;
}

}  // namespace backend
