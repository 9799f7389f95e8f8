/*
 * Builds a query over a whole collection, with every part of the spec but the path left empty, and
 * derives document addresses from that path.
 */
#include "backend/CollectionRef.h"

#include "backend/RandomIds.h"

namespace backend {

CollectionRef::CollectionRef(std::shared_ptr<BackendCore> core, ResourcePath path) : Query(std::move(core), QuerySpec{std::move(path), {}, {}, {}, {}}) {}

DocumentRef CollectionRef::Doc(const std::string& id) const { return DocumentRef(core_, spec_.collection.Child(id)); }

DocumentRef CollectionRef::NewDoc() const { return Doc(RandomIds::NewId(20)); }

}  // namespace backend
