/*
 * Checks how document queries run on a SQLite store, first by their plan and then by their
 * results. The storage tests open a store in a temporary directory, register the index the matches
 * queries rely on, and search the plan text that ExplainQuery returns. The history test goes
 * through the whole service instead: it writes matches with a service client, signs in as a player
 * and follows cursors from page to page. What it expects is worked out in memory from the same
 * start times and ids it wrote.
 */
#include <gtest/gtest.h>

#include "BackendTestSupport.h"
#include "backend/SqliteStorage.h"

namespace {

using namespace backend;
using backendtest::TempDir;

QuerySpec Spec(const std::string& collection) { return QuerySpec{ResourcePath::Parse(collection), {}, {}, {}, {}}; }

class StorageQueryTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(storage.Open().ok());
    // HistoryPage filters on both of these fields and the plan test expects this index by name, so
    // it has to be registered before the test body runs.
    ASSERT_TRUE(storage.EnsureCompositeIndex(CompositeIndex{"matches", "players", "startTime"}).ok());
  }
  // Declared before the storage because the storage's initializer asks it for a path; destruction
  // runs the other way, so the storage goes before its directory.
  TempDir dir;
  SqliteStorage storage{SqliteStorage::Settings{dir.File("store.db")}};
};

// The history query: a user's matches of the last day, newest first, ties by id, paged.
QuerySpec HistoryPage(const std::string& user, Timestamp since, std::size_t size, std::optional<std::vector<Value>> after) {
  QuerySpec query = Spec("matches");
  query.filters = {{"players", FilterOp::ArrayContains, user}, {"startTime", FilterOp::GreaterThan, since}};
  // The second order names no field; its flag makes it the order by document id. A cursor lists
  // its values in the same sequence, start time and then id.
  query.orders = {{"startTime", Direction::Descending, false}, {"", Direction::Descending, true}};
  query.limit = size;
  query.startAfter = std::move(after);
  return query;
}

TEST_F(StorageQueryTest, HistoryQueryReadsOneIndexRangeWithoutSortingOrScanning) {
  QuerySpec withoutWindow = HistoryPage("u1", Timestamp::FromMicros(0), 10, std::vector<Value>{Timestamp::FromMicros(9), "m5"});
  // Drops the startTime filter, the last one added. The order by startTime remains, so the same
  // index must still serve the query without a sort.
  withoutWindow.filters.pop_back();
  for (const QuerySpec& query : {HistoryPage("u1", Timestamp::FromMicros(0), 10, std::vector<Value>{Timestamp::FromMicros(9), "m5"}),
                                 HistoryPage("u1", Timestamp::FromMicros(0), 10, std::nullopt), withoutWindow}) {
    auto plan = storage.ExplainQuery(query);
    ASSERT_TRUE(plan.ok());
    const auto& lines = plan.value();
    EXPECT_EQ(lines[0], "plan: composite index players+startTime");
    std::string all;
    for (const auto& line : lines) all += line + "\n";
    // In SQLite's plan text, SEARCH visits only a subset of the rows and SCAN walks all of them,
    // while a TEMP B-TREE is a separate structure built for work such as sorting.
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
    // Counting from 100 gives each id three digits, so the text order used for ties agrees with
    // the numeric order.
    const std::string id = "m" + std::to_string(100 + i);
    batch.Set(service->documents().Collection("matches").Doc(id),
              Map{{"id", id}, {"players", Array{"other", me}}, {"startTime", Timestamp::FromMicros(start)}});
    mine.emplace_back(start, id);
  }
  // Not mine, and mine but older than a day.
  batch.Set(service->documents().Collection("matches").Doc("x1"),
            Map{{"players", Array{"other"}}, {"startTime", Timestamp::FromMicros(now.micros())}});
  // Each outsider fails one filter only: x1 starts now but lacks the player, x2 has the player but
  // starts an hour before the 24-hour bound.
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
    // A short page is the last one. Leaving here also guarantees that back() below is called on a
    // full page, never on an empty one.
    if (documents.size() < 10) break;
    const auto& last = documents.back();
    // Both values are needed: page one ends at m113 and page two begins at m112, which share a
    // start time. A cursor of the time alone would skip m112.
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
  // mine[2] is m120, which shares its time with m121. The cursor holds only that time, so it
  // passes both, and the next match, m119, starts one microsecond earlier.
  EXPECT_EQ(exact.Result().documents.at(0).FieldAs<Timestamp>("startTime")->micros(), mine[2].first - 1);
}

}  // namespace
