// What only the PostgreSQL storage has: a server that can go away, and the server's plans.
#include <chrono>
#include <thread>

#include "StorageContract.h"
#include "backend/PostgresStorage.h"

namespace {

using namespace backend;
using namespace backendtest;

// An own fixture type lets this suite run for PostgreSQL alone. The tests registered on
// StorageContract are not run a second time through it.
class PostgresStorageTest : public StorageContract {};

// A failed read gives false just like a missing document, so a true answer says more than a false
// one.
bool Exists(Storage& storage, const std::string& path) {
  auto read = storage.ReadDocument(ResourcePath::Parse(path));
  return read.ok() && read.value().has_value();
}

// Ends every server session of this test's store, as a server restart or a network cut would.
void CutConnections(StoreUnderTest& store) {
  // Sessions are picked by application_name, so only connections carrying this store's name are
  // ended and other users of the same server are left alone.
  auto cut = store.admin()->Run("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE application_name = $1",
                                PostgresParameters().Text(store.name()));
  ASSERT_TRUE(cut.ok()) << cut.error().Message();
  // With no session matched the cut would not have happened, and the caller's later checks would
  // prove nothing.
  ASSERT_GT(cut.value().Int(0, 0), 0);
}

TEST_P(PostgresStorageTest, ALostConnectionFailsTheCallInFlightOnlyAndCountsAsAChange) {
  Write({SetOp("tables/t1", {{"n", 1}})});
  // Asking once before the cut uses up anything still to be reported, so the true expected later
  // comes from the lost connection.
  ASSERT_TRUE(storage->ChangedElsewhere().ok());
  CutConnections(*store);
  // The call that meets the cut fails as unavailable; the next ones connect again.
  auto first = storage->ReadDocument(ResourcePath::Parse("tables/t1"));
  // Success is accepted here as well; only the kind of failure is fixed. The second read has no
  // such freedom and must succeed.
  if (!first.ok()) {
    EXPECT_EQ(first.error().code, ErrorCode::Unavailable) << first.error().Message();
  }
  auto again = storage->ReadDocument(ResourcePath::Parse("tables/t1"));
  ASSERT_TRUE(again.ok()) << again.error().Message();
  EXPECT_EQ(again.value()->fields.at("n"), Value(1));
  auto changed = storage->ChangedElsewhere();
  ASSERT_TRUE(changed.ok());
  EXPECT_TRUE(changed.value());  // notifications may have been missed meanwhile
  // And it listens again.
  auto other = Connect();
  ASSERT_TRUE(other->Commit({SetOp("tables/t2", {{"n", 2}})}).ok());
  // A notification reaches the listening session with some delay, so the answer is polled for up
  // to five seconds instead of being expected at once.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  bool seen = false;
  while (!seen && std::chrono::steady_clock::now() < deadline) {
    seen = storage->ChangedElsewhere().value();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(seen);
}

TEST_P(PostgresStorageTest, TheHistoryQueryReadsOneIndexRangeInOrder) {
  ASSERT_TRUE(storage->EnsureCompositeIndex(CompositeIndex{"matches", "players", "startTime"}).ok());
  std::vector<WriteOperation> writes;
  // The start time equals i, and player u3 appears where i % 50 or i % 7 is 3. For i = 3 both
  // hold, so that document names the same player twice in its array.
  for (int i = 0; i < 3000; ++i) {
    writes.push_back(SetOp("matches/m" + std::to_string(i),
                           {{"players", Array{"u" + std::to_string(i % 50), "u" + std::to_string(i % 7)}}, {"startTime", Timestamp::FromMicros(i)}}));
  }
  Write(writes);
  // Fresh statistics let the planner judge the 3000 new rows by their real number and spread;
  // without them its choice of plan could vary.
  ASSERT_TRUE(store->admin()->Execute("ANALYZE").ok());
  QuerySpec query = Spec("matches");
  query.filters = {{"players", FilterOp::ArrayContains, "u3"}, {"startTime", FilterOp::GreaterThan, Timestamp::FromMicros(100)}};
  // The tie-break by document id runs in the same direction as the start time. One backward walk
  // of the index can therefore deliver both orders, while opposite directions would call for a
  // sort.
  query.orders = {{"startTime", Direction::Descending, false}, {"", Direction::Descending, true}};
  query.limit = 20;
  // The cursor and the lower bound together leave start times 101 to 1999. Document m2000 holds u0
  // and u5, not u3, so the cursor points between matching rows and not at one.
  query.startAfter = std::vector<Value>{Timestamp::FromMicros(2000), "m2000"};
  // The cast holds because this suite is instantiated with the postgres store only.
  auto plan = static_cast<PostgresStorage&>(*storage).ExplainQuery(query);
  ASSERT_TRUE(plan.ok()) << plan.error().Message();
  std::string all;
  for (const auto& line : plan.value()) all += line + "\n";
  // The first line names the plan chosen by the storage; the lines searched below are the server's
  // own account of how it runs the statement.
  EXPECT_EQ(plan.value()[0], "plan: composite index players+startTime");
  EXPECT_NE(all.find("Scan Backward using composite_index_pkey on composite_index c"), std::string::npos) << all;
  // No Sort node means the rows already leave the index in the requested order, so reading can end
  // once the limit is reached.
  EXPECT_EQ(all.find("Sort"), std::string::npos) << all;
  EXPECT_EQ(all.find("Seq Scan"), std::string::npos) << all;
}

TEST_P(PostgresStorageTest, AStoreOfANewerSchemaIsRefused) {
  // Through the store's own search path: the version one past what this build knows.
  PostgresConnection raw;
  ASSERT_TRUE(raw.Open(store->connectionString()).ok());
  // The table name carries no schema, so the statement changes the meta table of this test's store
  // and no other.
  ASSERT_TRUE(raw.Run("UPDATE meta SET value = $1 WHERE key = 'schema_version'", PostgresParameters().Int(PostgresStorage::kSchemaVersion + 1)).ok());
  auto opened = store->Connect()->Open();
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().code, ErrorCode::FailedPrecondition);
  // The code alone could stand for other refusals, so the text is checked too: an operator must be
  // able to read that the store is newer than the program.
  EXPECT_NE(opened.error().detail.find("newer version"), std::string::npos) << opened.error().Message();
}

TEST_P(PostgresStorageTest, OnlyAnExplicitStepMakesAStoreAndAReadOnlyOneRefusesEveryWrite) {
  // Deriving the name from the store's keeps this second schema apart from those of other stores
  // on the server.
  const std::string empty = store->name() + "_empty";
  ASSERT_TRUE(store->admin()->Execute("CREATE SCHEMA " + empty).ok());
  // With creation switched off, a writable and a read-only opening must both report the absent
  // store and not make one.
  for (const bool readOnly : {false, true}) {
    // The search path leads to the empty schema, so the server is reachable and only the tables
    // are absent. That is why NotFound is expected and not Unavailable.
    PostgresStorage::Settings settings{store->connectionString() + " options='-csearch_path=" + empty + "'"};
    settings.create = false;
    settings.readOnly = readOnly;
    PostgresStorage absent(settings);
    auto opened = absent.Open();
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().code, ErrorCode::NotFound) << opened.error().Message();
  }
  auto tables = store->admin()->Run("SELECT count(*) FROM pg_tables WHERE schemaname = $1", PostgresParameters().Text(empty));
  ASSERT_TRUE(tables.ok());
  EXPECT_EQ(tables.value().Int(0, 0), 0);  // nothing was made
  // Without CASCADE the server refuses to drop a schema that still holds objects, so this step
  // also confirms that it stayed empty.
  ASSERT_TRUE(store->admin()->Execute("DROP SCHEMA " + empty).ok());

  // The document is written through the ordinary connection first, since the reader opened below
  // can only look at what is already there.
  Write({SetOp("tables/t1", {{"n", 1}})});
  PostgresStorage::Settings settings{store->connectionString()};
  settings.readOnly = true;
  PostgresStorage reader(settings);
  ASSERT_TRUE(reader.Open().ok());
  EXPECT_EQ(reader.ReadDocument(ResourcePath::Parse("tables/t1")).value()->fields.at("n"), Value(1));
  // The four calls run in order while the list is built, before the first result is checked. They
  // cover documents, settings, sessions and accounts, each of which must refuse on its own.
  for (const Result<void>& write : {reader.Commit({SetOp("tables/t2", {})}), reader.WriteSetting("k", Value(1)),
                                    reader.SaveSession(SessionRecord{"s", "u", {1}, 1}), reader.CreateAccount(AccountRecord{"u", "e", "h", 1}, {})}) {
    ASSERT_FALSE(write.ok());
    EXPECT_EQ(write.error().code, ErrorCode::FailedPrecondition) << write.error().Message();
  }
  // The refusal is confirmed through the writable connection, so it is the stored state that is
  // checked and not the reader's answer.
  EXPECT_FALSE(Exists(*storage, "tables/t2"));
}

INSTANTIATE_TEST_SUITE_P(Storages, PostgresStorageTest, testing::Values("postgres"), StoreKindName);

}  // namespace
