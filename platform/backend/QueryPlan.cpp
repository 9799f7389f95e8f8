/*
 * Turns a query into one SQL statement by trying access paths in a fixed order and taking the
 * first that fits: composite index, point filter, ordering field, range filter, whole collection.
 * PlanBuilder gathers the text and its bindings side by side, and AddSortedRange adds range,
 * cursor and ORDER BY where an index can serve the order. Conditions that a path does not use are
 * left out of the SQL, so rows are only candidates. The plan's ordered flag says whether they
 * arrive in the query's order or must be sorted after reading.
 */
#include "backend/QueryPlan.h"

#include <optional>

#include "backend/IndexEntries.h"

namespace backend {

namespace {

const char* SqlDirection(Direction direction) { return direction == Direction::Ascending ? "ASC" : "DESC"; }
// The comparison that means "after" in a direction.
const char* AfterOperator(Direction direction) { return direction == Direction::Ascending ? ">" : "<"; }
const char* FilterOperator(FilterOp op) { return op == FilterOp::GreaterThan ? ">" : "<"; }

// Builds one plan's SQL and its bindings, in the order of their "?" holes.
class PlanBuilder {
 public:
  PlanBuilder(const SqlDialect& dialect, std::string select) : dialect_(dialect), sql_(std::move(select)) {}
  // "SELECT ... FROM <index> <alias> <join> documents d ON ..."
  PlanBuilder(const SqlDialect& dialect, const std::string& index, const std::string& alias, const std::string& idColumn)
      : PlanBuilder(dialect, "SELECT d.id, d.data, d.seq FROM " + index + " " + alias + " " + dialect.join + " documents d ON d.collection = " +
                                 alias + ".collection AND d.id = " + alias + "." + idColumn) {}

  // Conditions are joined with AND, so one that contains OR must bring its own parentheses.
  void Where(const std::string& condition) {
    sql_ += where_ ? " AND " : " WHERE ";
    sql_ += condition;
    where_ = true;
  }
  // Bindings match holes by position alone: call this in the order in which the "?" appear in the
  // text.
  void Bind(Value value) { bindings_.push_back(std::move(value)); }
  // For values compared with index key columns, which a dialect may store in a converted form;
  // ids, collections and field names go through Bind unchanged.
  void BindKeyValue(const Value& value) { Bind(dialect_.keyValue ? dialect_.keyValue(value) : value); }
  // Fills two holes, the kind first and then the value, so the condition must name its columns in
  // that order.
  void BindKey(const IndexKey& key) {
    Bind(Value(static_cast<std::int64_t>(key.kind)));
    BindKeyValue(key.value);
  }
  void Append(const std::string& text) { sql_ += text; }

  QueryPlan Finish(bool ordered, std::string description) {
    // Numbers the holes from left to right: "a = ? AND b = ?" becomes "a = $1 AND b = $2". Every
    // "?" in the text counts as a hole, so none may stand in a literal; bound values are not
    // touched. The members are moved out below, so a builder finishes once.
    if (dialect_.numberedParameters) {
      std::string numbered;
      int next = 0;
      for (char c : sql_) {
        if (c == '?') {
          numbered += "$" + std::to_string(++next);
        } else {
          numbered += c;
        }
      }
      sql_ = std::move(numbered);
    }
    return QueryPlan{std::move(sql_), std::move(bindings_), ordered, std::move(description)};
  }

 private:
  const SqlDialect& dialect_;
  std::string sql_;
  std::vector<Value> bindings_;
  bool where_ = false;
};

// Range filters on the sort field, the cursor and the order, over (kind, value, id) columns
// ordered by the field in `fieldDirection` and then the id in `idDirection`. A range filter
// fixes the kind, which then drops out of the key, so the index serves the order entirely.
void AddSortedRange(PlanBuilder& plan, const QuerySpec& query, const std::string& field, const std::string& kind,
                    const std::string& value, const std::string& id, Direction fieldDirection, Direction idDirection) {
  std::optional<int> fixedKind;
  for (const Filter& filter : query.filters) {
    if (filter.field != field || (filter.op != FilterOp::GreaterThan && filter.op != FilterOp::LessThan)) continue;
    const IndexKey bound = IndexKey::Of(filter.value);
    // For example, with > 5 and < "m" the number fixes the kind and the string bound is skipped.
    if (fixedKind && *fixedKind != bound.kind) continue;  // contradictory: left to the in-memory judgement
    if (!fixedKind) {
      plan.Where(kind + " = ?");
      plan.Bind(Value(static_cast<std::int64_t>(bound.kind)));
      fixedKind = bound.kind;
    }
    plan.Where(value + " " + FilterOperator(filter.op) + " ?");
    plan.BindKeyValue(bound.value);
  }
  // Without a fixed kind the key is the pair (kind, value), so that values of different kinds keep
  // their place in the index order.
  const std::string key = fixedKind ? value : "(" + kind + ", " + value + ")";
  const std::string keyHoles = fixedKind ? "?" : "(?, ?)";
  auto bindCursorKey = [&](const IndexKey& cursor) {
    if (!fixedKind) plan.Bind(Value(static_cast<std::int64_t>(cursor.kind)));
    plan.BindKeyValue(cursor.value);
  };
  const bool hasCursor = query.startAfter && !query.startAfter->empty() && (*query.startAfter)[0].isScalar();
  const IndexKey cursor = hasCursor ? IndexKey::Of((*query.startAfter)[0]) : IndexKey{};
  // A cursor of another kind than the range's cannot be compared by value alone, so it adds no
  // condition.
  if (hasCursor && (!fixedKind || cursor.kind == *fixedKind)) {
    // A cursor on the field alone skips every document that shares its value, whatever the id.
    if (query.startAfter->size() == 1) {
      plan.Where(key + " " + AfterOperator(fieldDirection) + " " + keyHoles);
      bindCursorKey(cursor);
    } else if (fieldDirection == idDirection) {
      plan.Where("(" + (fixedKind ? value : kind + ", " + value) + ", " + id + ") " + AfterOperator(fieldDirection) + " (" +
                 (fixedKind ? "?" : "?, ?") + ", ?)");
      bindCursorKey(cursor);
      plan.Bind((*query.startAfter)[1]);
    } else {
      // With mixed directions the field and the id need separate operators. For the field
      // descending and the id ascending after (7, "b"), 6 passes by the first branch and (7, "c")
      // by the second.
      plan.Where("(" + key + " " + AfterOperator(fieldDirection) + " " + keyHoles + " OR (" + key + " = " + keyHoles + " AND " + id + " " +
                 AfterOperator(idDirection) + " ?))");
      // Bound twice because the key's holes occur in both branches; the id comes last.
      bindCursorKey(cursor);
      bindCursorKey(cursor);
      plan.Bind((*query.startAfter)[1]);
    }
  }
  plan.Append(" ORDER BY ");
  // A fixed kind is the same in every row, so it is left out of the order.
  if (!fixedKind) plan.Append(kind + " " + SqlDirection(fieldDirection) + ", ");
  plan.Append(value + " " + SqlDirection(fieldDirection) + ", " + id + " " + SqlDirection(idDirection));
}

// Picks the first equality or array filter when pointFilters is true, otherwise the first range
// filter. The pointer refers into the query, and null means there is none.
const Filter* FirstFilter(const QuerySpec& query, bool pointFilters) {
  for (const Filter& filter : query.filters) {
    const bool point = filter.op == FilterOp::EqualTo || filter.op == FilterOp::ArrayContains;
    if (point == pointFilters) return &filter;
  }
  return nullptr;
}

}  // namespace

QueryPlan QueryPlan::For(const QuerySpec& query, const std::vector<CompositeIndex>& indexes, const SqlDialect& dialect) {
  const std::string collection = query.collection.ToString();
  const std::vector<Order> orders = query.EffectiveOrders();
  // The one shape AddSortedRange can serve: a single field, with ties broken by the id.
  const bool oneFieldOrder = orders.size() == 2 && !orders[0].byDocumentId() && orders[1].byDocumentId();
  const bool idOrderOnly = orders.size() == 1;

  // 1. Composite index.
  if (oneFieldOrder) {
    for (const Filter& filter : query.filters) {
      if (filter.op != FilterOp::ArrayContains) continue;
      for (const CompositeIndex& index : indexes) {
        // An index fits only when the collection id, the array field and the sort field all agree;
        // its rows then already come in the query's order within one array member.
        if (index.collectionId != query.collection.id() || index.arrayField != filter.field || index.sortField != orders[0].field) continue;
        PlanBuilder plan(dialect, "composite_index", "c", "doc_id");
        plan.Where("c.collection = ? AND c.array_field = ? AND c.sort_field = ? AND c.member_kind = ? AND c.member = ?");
        plan.Bind(Value(collection));
        plan.Bind(Value(filter.field));
        plan.Bind(Value(orders[0].field));
        plan.BindKey(IndexKey::Of(filter.value));
        AddSortedRange(plan, query, orders[0].field, "c.sort_kind", "c.sort_value", "c.doc_id", orders[0].direction, orders[1].direction);
        return plan.Finish(true, "composite index " + index.arrayField + "+" + index.sortField);
      }
    }
  }

  // 2. Equality or array membership.
  if (const Filter* point = FirstFilter(query, true)) {
    PlanBuilder plan(dialect, "field_index", "f", "doc_id");
    plan.Where("f.collection = ? AND f.field = ? AND f.member = ? AND f.kind = ? AND f.value = ?");
    plan.Bind(Value(collection));
    plan.Bind(Value(point->field));
    // The member column tells rows for array elements (1) from rows for the field's own value (0),
    // so an equality filter does not match an element.
    plan.Bind(Value(point->op == FilterOp::ArrayContains ? 1 : 0));
    plan.BindKey(IndexKey::Of(point->value));
    if (idOrderOnly) {
      // When the id is the only order, the cursor's first value is an id and can be compared with
      // doc_id directly.
      if (query.startAfter && !query.startAfter->empty()) {
        plan.Where(std::string("f.doc_id ") + AfterOperator(orders[0].direction) + " ?");
        plan.Bind((*query.startAfter)[0]);
      }
      plan.Append(std::string(" ORDER BY f.doc_id ") + SqlDirection(orders[0].direction));
      return plan.Finish(true, "field index " + point->field);
    }
    // The rows come in no promised order and the cursor is not in the SQL, so both are left to the
    // caller.
    return plan.Finish(false, "field index " + point->field + ", sorted after reading");
  }

  // 3. Ordered by a field.
  if (!orders[0].byDocumentId()) {
    PlanBuilder plan(dialect, "field_index", "f", "doc_id");
    plan.Where("f.collection = ? AND f.field = ? AND f.member = 0");
    plan.Bind(Value(collection));
    plan.Bind(Value(orders[0].field));
    const Direction idDirection = orders.size() > 1 ? orders[1].direction : orders[0].direction;
    if (oneFieldOrder) {
      AddSortedRange(plan, query, orders[0].field, "f.kind", "f.value", "f.doc_id", orders[0].direction, idDirection);
      return plan.Finish(true, "field index " + orders[0].field + " in order");
    }
    // With further ordering fields the index only narrows: documents that lack the first field are
    // not read, and they could not be in the result anyway.
    return plan.Finish(false, "field index " + orders[0].field + ", sorted after reading");
  }

  // 4. A range filter.
  if (const Filter* range = FirstFilter(query, false)) {
    // Reached only without point filters and with the id as first order. Just the first range
    // filter becomes SQL; a second bound, even on the same field, is not included.
    PlanBuilder plan(dialect, "field_index", "f", "doc_id");
    plan.Where(std::string("f.collection = ? AND f.field = ? AND f.member = 0 AND f.kind = ? AND f.value ") + FilterOperator(range->op) + " ?");
    plan.Bind(Value(collection));
    plan.Bind(Value(range->field));
    plan.BindKey(IndexKey::Of(range->value));
    return plan.Finish(false, "field index range " + range->field + ", sorted after reading");
  }

  // 5. The whole collection.
  PlanBuilder plan(dialect, "SELECT d.id, d.data, d.seq FROM documents d");
  plan.Where("d.collection = ?");
  plan.Bind(Value(collection));
  if (idOrderOnly) {
    if (query.startAfter && !query.startAfter->empty()) {
      plan.Where(std::string("d.id ") + AfterOperator(orders[0].direction) + " ?");
      plan.Bind((*query.startAfter)[0]);
    }
    plan.Append(std::string(" ORDER BY d.id ") + SqlDirection(orders[0].direction));
    return plan.Finish(true, "collection by id");
  }
  return plan.Finish(false, "collection, sorted after reading");
}

}  // namespace backend
