#pragma once

#include <string>
#include <vector>

#include "backend/CompositeIndex.h"
#include "backend/QuerySpec.h"
#include "backend/Value.h"

namespace backend {

// The SQL that narrows a query's candidates through the store's indexes. Every plan selects
// (id, data, version) of documents; `ordered` tells that rows arrive in the query's order, so
// reading can stop at the limit. The caller still judges each row with QueryEvaluator.
//
// Plans, first that applies:
// 1. array-contains on A, ordered by B then id, with a composite index (A, B): one range of it;
// 2. equality or array-contains: the single-field index rows of that value;
// 3. ordered by a field: that field's single-field index in order, with its range filters;
// 4. a range filter: that field's index range;
// 5. otherwise the collection's documents by id.
struct SqliteQueryPlan {
  std::string sql;
  std::vector<Value> bindings;
  bool ordered = false;
  std::string description;  // which plan, for tests and diagnostics

  static SqliteQueryPlan For(const QuerySpec& query, const std::vector<CompositeIndex>& indexes);
};

}  // namespace backend
