#pragma once

#include <vector>

#include "backend/Change.h"
#include "backend/Document.h"

namespace backend {

// The documents of a query, in its order, and what changed since the listener's previous
// result: a listener's first result lists every document as added; a one-shot read lists
// every document as added too.
struct QueryResult {
  std::vector<Document> documents;
  std::vector<Change> changes;
};

}  // namespace backend
