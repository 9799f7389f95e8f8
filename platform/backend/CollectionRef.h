#pragma once

#include <memory>
#include <string>

#include "backend/DocumentRef.h"
#include "backend/Query.h"
#include "backend/ResourcePath.h"

namespace backend {

// The address of a collection; as a query it returns all of the collection's documents.
class CollectionRef : public Query {
 public:
  CollectionRef(std::shared_ptr<BackendCore> core, ResourcePath path);

  const ResourcePath& path() const { return spec_.collection; }
  const std::string& id() const { return spec_.collection.id(); }
  DocumentRef Doc(const std::string& id) const;
  // A document with a new random id.
  DocumentRef NewDoc() const;
};

}  // namespace backend
