#pragma once

#include "backend/Document.h"

namespace backend {

enum class ChangeKind { Added, Modified, Removed };

// One entry of a query result's change list. A removed document carries its last fields.
struct Change {
  ChangeKind kind = ChangeKind::Added;
  Document document;
};

}  // namespace backend
