/*
 * Builds references that share the opened backend's core, starting from an empty root path or a
 * parsed slash path.
 */
#include "backend/Documents.h"

namespace backend {

CollectionRef Documents::Collection(const std::string& id) const { return CollectionRef(core_, ResourcePath().Child(id)); }

DocumentRef Documents::DocAt(const std::string& slashPath) const { return DocumentRef(core_, ResourcePath::Parse(slashPath)); }

}  // namespace backend
