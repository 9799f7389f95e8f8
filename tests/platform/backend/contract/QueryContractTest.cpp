/*
 * Runs the same queries on each kind of store and compares the ids and their order with known
 * lists or with an in-memory judgement by QueryEvaluator. The fixture declares a composite index
 * on matches before a test writes, so queries of that shape can take the index plan while others
 * cannot. One test draws random documents and queries and uses the evaluator as the reference. The
 * rest pin down kinds of values, upkeep of an index declared late, and limits combined with
 * filters that the index does not cover.
 */
#include <algorithm>
#include <limits>
#include <random>

#include "StorageContract.h"
#include "backend/QueryEvaluator.h"
#include "backend/QueryPlan.h"

namespace {

using namespace backend;
using namespace backendtest;

class QueryContract : public StorageContract {
 protected:
  void SetUp() override {
    StorageContract::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function. Without this
    // check the next line would use a storage that was never made.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(storage->EnsureCompositeIndex(CompositeIndex{"matches", "players", "startTime"}).ok());
  }
};

TEST_P(QueryContract, FiltersKeepTheirKindsAndOrderingLeavesOutDocumentsWithoutTheField) {
  // The field n is a whole number in a, a fraction in b, a text in c, absent in d and a floating
  // 1.0 in e. The field tags is an array except in c, where it is a plain text.
  Write({SetOp("items/a", {{"n", 1}, {"tags", Array{"x", "y"}}}), SetOp("items/b", {{"n", 2.5}, {"tags", Array{"y"}}}),
         SetOp("items/c", {{"n", "3"}, {"tags", "x"}}), SetOp("items/d", {{"tags", Array{"x"}}}), SetOp("items/e", {{"n", 1.0}})});
  struct Case {
    QuerySpec query;
    std::vector<std::string> ids;
  };
  auto q = [](std::vector<Filter> filters, std::vector<Order> orders = {}) {
    QuerySpec spec = Spec("items");
    spec.filters = std::move(filters);
    spec.orders = std::move(orders);
    return spec;
  };
  // The expected ids are in order. Where a query names no order the documents are expected by
  // ascending id, as in the first case with a before e.
  const std::vector<Case> cases{
      {q({{"n", FilterOp::EqualTo, 1}}), {"a", "e"}},                   // 1 equals 1.0
      {q({{"n", FilterOp::GreaterThan, 1}}), {"b"}},                    // the text "3" is not a number
      {q({{"n", FilterOp::LessThan, "4"}}), {"c"}},                     // and a number is not a text
      {q({{"tags", FilterOp::ArrayContains, "x"}}), {"a", "d"}},        // "x" as a plain field is not an array
      {q({{"tags", FilterOp::EqualTo, "x"}}), {"c"}},
      {q({}, {{"n", Direction::Descending}}), {"c", "b", "e", "a"}},    // texts after numbers; ties by id, descending
      {q({{"tags", FilterOp::ArrayContains, "y"}}, {{"n", Direction::Ascending}}), {"a", "b"}},
      {q({}, {{"", Direction::Descending, true}}), {"e", "d", "c", "b", "a"}},
  };
  for (const Case& c : cases) {
    auto found = storage->RunQuery(c.query);
    ASSERT_TRUE(found.ok()) << found.error().Message();
    // The plan's description goes into the failure message, because a wrong answer usually has to
    // be traced to the plan that produced it.
    EXPECT_EQ(Ids(found.value()), c.ids) << QueryPlan::For(c.query, {}).description;
  }
}

// Every plan only narrows candidates: its answer must equal judging every document in memory.
TEST_P(QueryContract, EveryPlanAgreesWithJudgingEveryDocument) {
  // The fixed seed makes each run draw the same documents and queries, so a failing round can be
  // repeated.
  std::mt19937 random(20240501);
  // Gives 0 to n - 1, so n must be above zero. The standard fixes the generator's output but not
  // that of its distributions, so the plain remainder keeps the draws alike across libraries.
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  // Besides small values: integers past 2^53 next to the doubles around them, the extremes,
  // -0.0, and texts whose byte order differs from a language's order.
  const std::vector<Value> scalars{nullptr, true, false, 0, 1, 2, 2.0, 3.5, -0.0, "a", "b", "", "B", "é", "Я", "a\x01",
                                   Timestamp::FromMicros(5), Timestamp::FromMicros(6), Timestamp::FromMicros(-7),
                                   std::int64_t{9007199254740993}, 9007199254740992.0, 9007199254740994.0,
                                   std::numeric_limits<std::int64_t>::max(), 9223372036854775808.0, std::numeric_limits<std::int64_t>::min(),
                                   -9007199254740993.0, std::int64_t{-9007199254740993}, 1e300, -1e300};
  std::vector<WriteOperation> writes;
  for (int i = 0; i < 150; ++i) {
    Map fields;
    // About one document in five lacks this field, which exercises the rule that ordering by a
    // field leaves such documents out.
    if (pick(5) != 0) fields["k"] = scalars[pick(static_cast<int>(scalars.size()))];
    if (pick(4) != 0) fields["s"] = scalars[pick(static_cast<int>(scalars.size()))];
    Array tags;
    // Up to three values are drawn independently, so an array can be empty or hold the same value
    // twice. A repeated value must not make its document appear twice in an answer.
    for (int t = pick(4); t > 0; --t) tags.push_back(scalars[pick(static_cast<int>(scalars.size()))]);
    if (pick(6) != 0) fields["players"] = tags;
    // Now and then the start time is a text, so the indexed field too holds values of another kind
    // than the time filters ask for.
    fields["startTime"] = pick(7) == 0 ? Value("late") : Value(Timestamp::FromMicros(pick(20)));
    // With 150 draws from 1000 ids some repeat, and the later Set then replaces the earlier
    // document. The collection may thus hold fewer than 150.
    writes.push_back(SetOp("matches/m" + std::to_string(pick(1000)), fields));
  }
  Write(writes);
  // This unfiltered read is the base for all rounds; nothing is written after it, so it stays
  // valid.
  auto everything = storage->RunQuery(Spec("matches"));
  ASSERT_TRUE(everything.ok());

  const std::vector<FilterOp> ops{FilterOp::EqualTo, FilterOp::ArrayContains, FilterOp::GreaterThan, FilterOp::LessThan};
  const std::vector<std::string> names{"k", "s", "players", "startTime"};
  for (int round = 0; round < 400; ++round) {
    QuerySpec query = Spec("matches");
    for (int f = pick(3); f > 0; --f) {
      // Filter values come from the same pool as the fields, so matches are frequent. The integer
      // 9007199254740993 has no exact double and would round to 9007199254740992.0, so a plan that
      // compared them as doubles would call the two equal.
      query.filters.push_back(Filter{names[pick(4)], ops[pick(4)], scalars[pick(static_cast<int>(scalars.size()))]});
    }
    for (int o = pick(3); o > 0; --o) {
      const bool byId = pick(4) == 0;
      query.orders.push_back(Order{byId ? "" : names[pick(4)], pick(2) == 0 ? Direction::Ascending : Direction::Descending, byId});
    }
    // Every fourth round replaces the filters and orders drawn above, because chance alone would
    // seldom produce the one shape that the composite index serves.
    if (round % 4 == 0) {
      // The history shape, in every direction, with and without its time window.
      query.filters = {Filter{"players", FilterOp::ArrayContains, scalars[pick(static_cast<int>(scalars.size()))]}};
      if (pick(2) == 0) query.filters.push_back(Filter{"startTime", pick(2) == 0 ? FilterOp::GreaterThan : FilterOp::LessThan, Timestamp::FromMicros(pick(20))});
      query.orders = {Order{"startTime", pick(2) == 0 ? Direction::Ascending : Direction::Descending, false}};
      if (pick(2) == 0) query.orders.push_back(Order{"", pick(2) == 0 ? Direction::Ascending : Direction::Descending, true});
    }
    if (pick(2) == 0) query.limit = static_cast<std::size_t>(1 + pick(6));
    // This evaluator is built before the query has a cursor or needs one: it supplies only
    // matching and ordering.
    const QueryEvaluator evaluator(query);
    std::vector<StoredDocument> expected;
    for (const auto& document : everything.value()) {
      if (evaluator.Matches(document.path.id(), document.fields)) expected.push_back(document);
    }
    // Sorting has to come before the cursor and the limit, as both are defined by position in the
    // ordered result.
    std::stable_sort(expected.begin(), expected.end(), [&](const StoredDocument& a, const StoredDocument& b) {
      return evaluator.Compare(a.path.id(), a.fields, b.path.id(), b.fields) < 0;
    });
    if (pick(2) == 0 && !expected.empty()) {
      // A cursor from one of the expected documents' keys.
      const auto& at = expected[static_cast<std::size_t>(pick(static_cast<int>(expected.size())))];
      // Taking the cursor from a real result places it exactly on a key, where an error between
      // "after" and "at or after" would show.
      std::vector<Value> cursor;
      for (const Order& order : query.EffectiveOrders()) {
        // The lookup of the field relies on Matches having dropped documents that lack a field
        // they are ordered by.
        cursor.push_back(order.byDocumentId() ? Value(at.path.id()) : at.fields.at(order.field));
      }
      // The cursor may be cut to a prefix of the order keys. With orders startTime and id, one
      // value left means that all documents sharing that start time are passed over or kept
      // together. At least one value always remains.
      cursor.resize(static_cast<std::size_t>(1 + pick(static_cast<int>(cursor.size()))));
      query.startAfter = cursor;
      // A new evaluator is needed because the cursor was added to the query after the first one
      // was made.
      std::erase_if(expected, [&](const StoredDocument& d) { return !QueryEvaluator(query).IsAfterCursor(d.path.id(), d.fields); });
    }
    // The limit is applied last, so it counts documents behind the cursor and not those the cursor
    // removed.
    if (query.limit && expected.size() > *query.limit) expected.resize(*query.limit);
    auto found = storage->RunQuery(query);
    ASSERT_TRUE(found.ok()) << found.error().Message();
    ASSERT_EQ(Ids(found.value()), Ids(expected)) << "round " << round << ": " << QueryPlan::For(query, {{"matches", "players", "startTime"}}).description;
  }
}

// The history shape in a collection that existed before its index, and in a subcollection of
// the same id: the index is filled when declared, and kept through updates and deletes.
TEST_P(QueryContract, ACompositeIndexDeclaredLaterIsFilledAndKeptUpToDate) {
  // The limit of ten exceeds the number of documents here, so each list is the player's whole
  // history. The lambda returns a value, which rules out fatal assertions, so a failed query is
  // recorded and gives an empty list.
  auto history = [&](const std::string& collection, const std::string& player) {
    QuerySpec query = Spec(collection);
    query.filters = {{"players", FilterOp::ArrayContains, player}};
    query.orders = {{"when", Direction::Descending, false}};
    query.limit = 10;
    auto found = storage->RunQuery(query);
    EXPECT_TRUE(found.ok()) << found.error().Message();
    return found.ok() ? Ids(found.value()) : std::vector<std::string>{};
  };
  // Three games lie in the top collection and g3 lies in a subcollection with the same last name.
  // All are written before the index exists, so only the declaration can bring them into it.
  Write({SetOp("games/g1", {{"players", Array{"ann", "bob"}}, {"when", 3}}), SetOp("games/g2", {{"players", Array{"ann"}}, {"when", 7}}),
         SetOp("clubs/c1/games/g3", {{"players", Array{"ann"}}, {"when", 5}}), SetOp("games/g4", {{"players", Array{"bob"}}, {"when", 9}})});
  ASSERT_TRUE(storage->EnsureCompositeIndex(CompositeIndex{"games", "players", "when"}).ok());
  ASSERT_TRUE(storage->EnsureCompositeIndex(CompositeIndex{"games", "players", "when"}).ok());  // declared twice: no change
  // For ann the times are 7 for g2 and 3 for g1, newest first. The time 5 of g3 would fall between
  // them if the two collections were mixed up.
  EXPECT_EQ(history("games", "ann"), (std::vector<std::string>{"g2", "g1"}));
  EXPECT_EQ(history("clubs/c1/games", "ann"), (std::vector<std::string>{"g3"}));

  // One commit moves g2 from ann to bob, removes g1 and adds g5. The update gives no time, so g2
  // keeps its 7 and must come after g4 with 9 in bob's list.
  Write({UpdateOp("games/g2", {{"players", Array{"bob"}}}), DeleteOp("games/g1"), SetOp("games/g5", {{"players", Array{"ann"}}, {"when", 1}})});
  EXPECT_EQ(history("games", "ann"), (std::vector<std::string>{"g5"}));
  EXPECT_EQ(history("games", "bob"), (std::vector<std::string>{"g4", "g2"}));
  // Another connection declared nothing itself, yet keeps the index as it writes.
  auto other = Connect();
  ASSERT_TRUE(other->Commit({SetOp("games/g6", {{"players", Array{"ann"}}, {"when", 8}})}).ok());
  // The new g6 with time 8 precedes g5 with time 1, read through the connection that did not write
  // it.
  EXPECT_EQ(history("games", "ann"), (std::vector<std::string>{"g6", "g5"}));
}

// An ordered plan with a limit stops reading early; rows the SQL let through but the judgement
// turned down must not cut the page short.
TEST_P(QueryContract, ALimitCountsOnlyRowsThatMatch) {
  std::vector<WriteOperation> writes;
  for (int i = 0; i < 40; ++i) {
    // The documents m100 to m139 have start times falling from 1000 to 961, and only the last five
    // have mode 21. Newest first, 35 rows with mode 36 come before the first match, m135.
    writes.push_back(SetOp("matches/m" + std::to_string(100 + i),
                           {{"players", Array{"ann"}}, {"startTime", Timestamp::FromMicros(1000 - i)}, {"mode", i >= 35 ? 21 : 36}}));
  }
  Write(writes);
  QuerySpec query = Spec("matches");
  query.filters = {{"players", FilterOp::ArrayContains, "ann"}, {"mode", FilterOp::EqualTo, 21}};
  query.orders = {{"startTime", Direction::Descending, false}};
  // If the limit were applied to rows before the mode is judged, the first three would be m100 to
  // m102 and the answer would be empty.
  query.limit = 3;
  auto found = storage->RunQuery(query);
  ASSERT_TRUE(found.ok()) << found.error().Message();
  EXPECT_EQ(Ids(found.value()), (std::vector<std::string>{"m135", "m136", "m137"}));
}

INSTANTIATE_TEST_SUITE_P(Storages, QueryContract, testing::Values("sqlite", "postgres"), StoreKindName);

}  // namespace
