#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "BackendTestSupport.h"
#include "backend/QueryEvaluator.h"
#include "backend/SqliteStorage.h"

namespace {

using namespace backend;
using backendtest::TempDir;

WriteOperation SetOp(const std::string& collection, const std::string& id, Map fields) {
  return WriteOperation{WriteOperation::Kind::Set, ResourcePath::Parse(collection).Child(id), std::move(fields), {}};
}

std::vector<std::string> Ids(const std::vector<StoredDocument>& documents) {
  std::vector<std::string> ids;
  for (const auto& document : documents) ids.push_back(document.path.id());
  return ids;
}

QuerySpec Spec(const std::string& collection) { return QuerySpec{ResourcePath::Parse(collection), {}, {}, {}, {}}; }

class StorageQueryTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(storage.Open().ok());
    ASSERT_TRUE(storage.EnsureCompositeIndex(CompositeIndex{"matches", "players", "startTime"}).ok());
  }
  void Write(std::vector<WriteOperation> writes) { ASSERT_TRUE(storage.Commit(writes).ok()); }

  TempDir dir;
  SqliteStorage storage{SqliteStorage::Settings{dir.File("store.db")}};
};

TEST_F(StorageQueryTest, FiltersKeepTheirKindsAndOrderingLeavesOutDocumentsWithoutTheField) {
  Write({SetOp("items", "a", {{"n", 1}, {"tags", Array{"x", "y"}}}), SetOp("items", "b", {{"n", 2.5}, {"tags", Array{"y"}}}),
         SetOp("items", "c", {{"n", "3"}, {"tags", "x"}}), SetOp("items", "d", {{"tags", Array{"x"}}}), SetOp("items", "e", {{"n", 1.0}})});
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
    auto found = storage.RunQuery(c.query);
    ASSERT_TRUE(found.ok()) << found.error().Message();
    EXPECT_EQ(Ids(found.value()), c.ids) << SqliteQueryPlan::For(c.query, {}).description;
  }
}

// Every plan only narrows candidates: its answer must equal judging every document in memory.
TEST_F(StorageQueryTest, EveryPlanAgreesWithJudgingEveryDocument) {
  std::mt19937 random(20240501);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const std::vector<Value> scalars{nullptr, true, false, 0, 1, 2, 2.0, 3.5, "a", "b", "", Timestamp::FromMicros(5), Timestamp::FromMicros(6)};
  std::vector<WriteOperation> writes;
  for (int i = 0; i < 150; ++i) {
    Map fields;
    if (pick(5) != 0) fields["k"] = scalars[pick(static_cast<int>(scalars.size()))];
    if (pick(4) != 0) fields["s"] = scalars[pick(static_cast<int>(scalars.size()))];
    Array tags;
    for (int t = pick(4); t > 0; --t) tags.push_back(scalars[pick(static_cast<int>(scalars.size()))]);
    if (pick(6) != 0) fields["players"] = tags;
    fields["startTime"] = pick(7) == 0 ? Value("late") : Value(Timestamp::FromMicros(pick(20)));
    writes.push_back(SetOp("matches", "m" + std::to_string(pick(1000)), fields));
  }
  Write(writes);
  auto everything = storage.RunQuery(Spec("matches"));
  ASSERT_TRUE(everything.ok());

  const std::vector<FilterOp> ops{FilterOp::EqualTo, FilterOp::ArrayContains, FilterOp::GreaterThan, FilterOp::LessThan};
  const std::vector<std::string> names{"k", "s", "players", "startTime"};
  for (int round = 0; round < 400; ++round) {
    QuerySpec query = Spec("matches");
    for (int f = pick(3); f > 0; --f) {
      query.filters.push_back(Filter{names[pick(4)], ops[pick(4)], scalars[pick(static_cast<int>(scalars.size()))]});
    }
    for (int o = pick(3); o > 0; --o) {
      const bool byId = pick(4) == 0;
      query.orders.push_back(Order{byId ? "" : names[pick(4)], pick(2) == 0 ? Direction::Ascending : Direction::Descending, byId});
    }
    if (round % 4 == 0) {
      // The history shape, in every direction, with and without its time window.
      query.filters = {Filter{"players", FilterOp::ArrayContains, scalars[pick(static_cast<int>(scalars.size()))]}};
      if (pick(2) == 0) query.filters.push_back(Filter{"startTime", pick(2) == 0 ? FilterOp::GreaterThan : FilterOp::LessThan, Timestamp::FromMicros(pick(20))});
      query.orders = {Order{"startTime", pick(2) == 0 ? Direction::Ascending : Direction::Descending, false}};
      if (pick(2) == 0) query.orders.push_back(Order{"", pick(2) == 0 ? Direction::Ascending : Direction::Descending, true});
    }
    if (pick(2) == 0) query.limit = static_cast<std::size_t>(1 + pick(6));
    const QueryEvaluator evaluator(query);
    std::vector<StoredDocument> expected;
    for (const auto& document : everything.value()) {
      if (evaluator.Matches(document.path.id(), document.fields)) expected.push_back(document);
    }
    std::stable_sort(expected.begin(), expected.end(), [&](const StoredDocument& a, const StoredDocument& b) {
      return evaluator.Compare(a.path.id(), a.fields, b.path.id(), b.fields) < 0;
    });
    if (pick(2) == 0 && !expected.empty()) {
      // A cursor from one of the expected documents' keys.
      const auto& at = expected[static_cast<std::size_t>(pick(static_cast<int>(expected.size())))];
      std::vector<Value> cursor;
      for (const Order& order : query.EffectiveOrders()) {
        cursor.push_back(order.byDocumentId() ? Value(at.path.id()) : at.fields.at(order.field));
      }
      cursor.resize(static_cast<std::size_t>(1 + pick(static_cast<int>(cursor.size()))));
      query.startAfter = cursor;
      std::erase_if(expected, [&](const StoredDocument& d) { return !QueryEvaluator(query).IsAfterCursor(d.path.id(), d.fields); });
    }
    if (query.limit && expected.size() > *query.limit) expected.resize(*query.limit);
    auto found = storage.RunQuery(query);
    ASSERT_TRUE(found.ok()) << found.error().Message();
    ASSERT_EQ(Ids(found.value()), Ids(expected)) << "round " << round << ": " << SqliteQueryPlan::For(query, {{"matches", "players", "startTime"}}).sql;
  }
}

// The history query: a user's matches of the last day, newest first, ties by id, paged.
QuerySpec HistoryPage(const std::string& user, Timestamp since, std::size_t size, std::optional<std::vector<Value>> after) {
  QuerySpec query = Spec("matches");
  query.filters = {{"players", FilterOp::ArrayContains, user}, {"startTime", FilterOp::GreaterThan, since}};
  query.orders = {{"startTime", Direction::Descending, false}, {"", Direction::Descending, true}};
  query.limit = size;
  query.startAfter = std::move(after);
  return query;
}

TEST_F(StorageQueryTest, HistoryQueryReadsOneIndexRangeWithoutSortingOrScanning) {
  QuerySpec withoutWindow = HistoryPage("u1", Timestamp::FromMicros(0), 10, std::vector<Value>{Timestamp::FromMicros(9), "m5"});
  withoutWindow.filters.pop_back();
  for (const QuerySpec& query : {HistoryPage("u1", Timestamp::FromMicros(0), 10, std::vector<Value>{Timestamp::FromMicros(9), "m5"}),
                                 HistoryPage("u1", Timestamp::FromMicros(0), 10, std::nullopt), withoutWindow}) {
    auto plan = storage.ExplainQuery(query);
    ASSERT_TRUE(plan.ok());
    const auto& lines = plan.value();
    EXPECT_EQ(lines[0], "plan: composite index players+startTime");
    std::string all;
    for (const auto& line : lines) all += line + "\n";
    EXPECT_NE(all.find("SEARCH c USING PRIMARY KEY"), std::string::npos) << all;
    EXPECT_NE(all.find("SEARCH d USING PRIMARY KEY"), std::string::npos) << all;
    EXPECT_EQ(all.find("SCAN"), std::string::npos) << all;
    EXPECT_EQ(all.find("TEMP B-TREE"), std::string::npos) << all;
  }

  // The lobby's whole collection and an equality lookup read their own keys only, too.
  for (const QuerySpec& query : {Spec("tables"), [] {
         QuerySpec q = Spec("tables");
         q.filters = {{"GameServerId", FilterOp::EqualTo, "s1"}};
         return q;
       }()}) {
    auto other = storage.ExplainQuery(query);
    ASSERT_TRUE(other.ok());
    std::string text;
    for (const auto& line : other.value()) text += line + "\n";
    EXPECT_EQ(text.find("SCAN"), std::string::npos) << text;
  }
}

class HistoryQueryTest : public backendtest::BackendTest {};

TEST_F(HistoryQueryTest, PagesByTimeAndIdWithMicrosecondCursorsAsTheSignedInPlayer) {
  auto service = OpenService();
  auto admin = service->admin().CreateAccount("player@example.com", "secret1");
  Await(admin);
  const std::string me = admin.Result();
  const Timestamp now = Timestamp::FromTimePoint(clock.Now());
  const std::int64_t hour = 3'600'000'000;
  // 23 recent matches of mine: pairs share a start time exactly; others differ by 1 µs.
  auto batch = service->documents().Batch();
  std::vector<std::pair<std::int64_t, std::string>> mine;
  for (int i = 0; i < 23; ++i) {
    const std::int64_t start = now.micros() - hour + i / 2;
    const std::string id = "m" + std::to_string(100 + i);
    batch.Set(service->documents().Collection("matches").Doc(id),
              Map{{"id", id}, {"players", Array{"other", me}}, {"startTime", Timestamp::FromMicros(start)}});
    mine.emplace_back(start, id);
  }
  // Not mine, and mine but older than a day.
  batch.Set(service->documents().Collection("matches").Doc("x1"),
            Map{{"players", Array{"other"}}, {"startTime", Timestamp::FromMicros(now.micros())}});
  batch.Set(service->documents().Collection("matches").Doc("x2"),
            Map{{"players", Array{me}}, {"startTime", Timestamp::FromMicros(now.micros() - 25 * hour)}});
  ExpectOk(batch.Commit());
  std::sort(mine.begin(), mine.end(), [](const auto& a, const auto& b) { return a > b; });  // newest first, ids descending

  auto client = OpenClient();
  Await(client->accounts().SignIn("player@example.com", "secret1"));
  const Timestamp since = Timestamp::FromMicros(now.micros() - 24 * hour);
  std::vector<std::string> pagesIds;
  std::optional<std::vector<Value>> cursor;
  std::vector<std::size_t> pageSizes;
  while (true) {
    auto query = client->documents()
                     .Collection("matches")
                     .ArrayContains("players", me)
                     .GreaterThan("startTime", since)
                     .OrderBy("startTime", Direction::Descending)
                     .OrderById(Direction::Descending)
                     .Limit(10);
    if (cursor) query = query.StartAfter(*cursor);
    auto page = Await(query.Get());
    ASSERT_TRUE(page.IsCompletedSuccessfully()) << page.Error();
    const auto& documents = page.Result().documents;
    pageSizes.push_back(documents.size());
    for (const auto& document : documents) pagesIds.push_back(document.id());
    if (documents.size() < 10) break;
    const auto& last = documents.back();
    cursor = std::vector<Value>{*last.Find("startTime"), last.id()};
  }
  EXPECT_EQ(pageSizes, (std::vector<std::size_t>{10, 10, 3}));
  std::vector<std::string> expected;
  for (const auto& [start, id] : mine) expected.push_back(id);
  EXPECT_EQ(pagesIds, expected);
  // The microsecond survived the round trip: a cursor one microsecond later includes the pair.
  auto exact = Await(client->documents()
                         .Collection("matches")
                         .ArrayContains("players", me)
                         .OrderBy("startTime", Direction::Descending)
                         .OrderById(Direction::Descending)
                         .StartAfter({Timestamp::FromMicros(mine[2].first)})
                         .Limit(1)
                         .Get());
  ASSERT_TRUE(exact.IsCompletedSuccessfully());
  EXPECT_EQ(exact.Result().documents.at(0).FieldAs<Timestamp>("startTime")->micros(), mine[2].first - 1);
}

}  // namespace
