#pragma once

#include <functional>
#include <string>
#include <vector>

#include "backend/CompositeIndex.h"
#include "backend/QuerySpec.h"
#include "backend/Value.h"

namespace backend {

// How one SQL database spells a plan. The defaults are SQLite's.
struct SqlDialect {
  // "$1, $2, ..." in place of "?".
  bool numberedParameters = false;
  // The join that reads the index first; SQLite's CROSS JOIN also fixes that order.
  std::string join = "CROSS JOIN";
  // How an index key's value is bound (IndexKey::value: an integer, a double or a text);
  // bound as it is when empty.
  std::function<Value(const Value&)> keyValue;
};

// The SQL that narrows a query's candidates through the store's indexes (the tables
// field_index, composite_index and documents, which every SQL storage keeps alike). Every plan
// selects (id, data, version) of documents; `ordered` tells that rows arrive in the query's
// order, so reading can stop at the limit. The caller still judges each row with QueryEvaluator.
//
// Plans, first that applies:
// 1. array-contains on A, ordered by B then id, with a composite index (A, B): one range of it;
// 2. equality or array-contains: the single-field index rows of that value;
// 3. ordered by a field: that field's single-field index in order, with its range filters;
// 4. a range filter: that field's index range;
// 5. otherwise the collection's documents by id.
struct QueryPlan {
  std::string sql;
  std::vector<Value> bindings;
  bool ordered = false;
  std::string description;  // which plan, for tests and diagnostics

  static QueryPlan For(const QuerySpec& query, const std::vector<CompositeIndex>& indexes, const SqlDialect& dialect = {});
};

}  // namespace backend
