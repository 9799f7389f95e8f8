/*
 * Follows query and document listeners from their first snapshot through changes, a stop and a
 * fault of the store. Snapshots are queued for the main thread, so the tests pump that queue until
 * an expected number has arrived, or let it settle to show that nothing more comes. The recorder
 * keeps what each query snapshot held and the thread it ran on. The fault test restarts the
 * service on a storage whose reads can be made to fail.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "BackendTestSupport.h"
#include "FaultyStorage.h"
#include "backend/SqliteStorage.h"

namespace {

using namespace backend;

// The changes of every snapshot a query listener delivered, as "kind:id" texts.
struct Recorded {
  // The three lists grow together, one entry for each snapshot, so the same index in each speaks
  // of the same snapshot.
  std::vector<std::vector<std::string>> changes;
  // The ids of the whole result after the change, in the order of the query.
  std::vector<std::vector<std::string>> documents;
  std::vector<std::thread::id> threads;
};

std::string KindText(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::Added: return "added";
    case ChangeKind::Modified: return "modified";
    case ChangeKind::Removed: return "removed";
  }
  // Reached only by a value outside the enum; without a default case the compiler can warn when a
  // kind is added.
  return "?";
}

class ListenerTest : public backendtest::BackendTest {
 protected:
  void SetUp() override { backend = OpenService(); }
  CollectionRef Tables() { return backend->documents().Collection("tables"); }
  // The handler keeps a reference to the recorder, which therefore has to outlive the listening;
  // the tests declare it before the subscription.
  Subscription ListenTables(Recorded& into, Query query) {
    return query.Listen([&into](const QueryResult& result) {
      std::vector<std::string> changes, documents;
      for (const Change& change : result.changes) changes.push_back(KindText(change.kind) + ":" + change.document.id());
      for (const Document& document : result.documents) documents.push_back(document.id());
      into.changes.push_back(changes);
      into.documents.push_back(documents);
      into.threads.push_back(std::this_thread::get_id());
    });
  }
  std::unique_ptr<Backend> backend;
};

TEST_F(ListenerTest, AQueryListenerStartsWithEverythingAddedThenReportsEachKindOfChange) {
  ExpectOk(Tables().Doc("a").Set({{"Order", 1}}));
  ExpectOk(Tables().Doc("b").Set({{"Order", 2}}));
  Recorded seen;
  auto listener = ListenTables(seen, Tables().OrderBy("Order"));
  // Each write below waits for the snapshot of the one before. Two writes close together could
  // arrive as one snapshot, and the counts and indexes would no longer match.
  ASSERT_TRUE(PumpUntil([&] { return seen.changes.size() == 1; }));
  EXPECT_EQ(seen.changes[0], (std::vector<std::string>{"added:a", "added:b"}));

  // Order 0 sorts before 1 and 2, so c leads the documents, while the changes name only c.
  ExpectOk(Tables().Doc("c").Set({{"Order", 0}}));
  ASSERT_TRUE(PumpUntil([&] { return seen.changes.size() == 2; }));
  EXPECT_EQ(seen.changes[1], std::vector<std::string>{"added:c"});
  EXPECT_EQ(seen.documents[1], (std::vector<std::string>{"c", "a", "b"}));

  // Moving from 1 to 9 puts a behind b, whose Order is 2; b changes its place but is not reported
  // as modified.
  ExpectOk(Tables().Doc("a").Update({{"Order", 9}}));
  ASSERT_TRUE(PumpUntil([&] { return seen.changes.size() == 3; }));
  EXPECT_EQ(seen.changes[2], std::vector<std::string>{"modified:a"});
  EXPECT_EQ(seen.documents[2], (std::vector<std::string>{"c", "b", "a"}));

  ExpectOk(Tables().Doc("b").Delete());
  ASSERT_TRUE(PumpUntil([&] { return seen.changes.size() == 4; }));
  EXPECT_EQ(seen.changes[3], std::vector<std::string>{"removed:b"});

  // A write elsewhere in the store is not a change of this query.
  ExpectOk(backend->documents().DocAt("servers/s1").Set({{"Port", 7777}}));
  // There is no event to wait for when nothing should come, so the queue is given time before the
  // count is checked.
  Settle();
  EXPECT_EQ(seen.changes.size(), 4u);
  // The handlers have to run on the thread that pumps the queue, which is the test's own.
  for (const auto& thread : seen.threads) EXPECT_EQ(thread, std::this_thread::get_id());

  // Attached again, a listener reports every document as added once more.
  listener.Stop();
  Recorded again;
  auto second = ListenTables(again, Tables());
  ASSERT_TRUE(PumpUntil([&] { return again.changes.size() == 1; }));
  // Only a and c are left, as b was deleted; the second listener starts from the current documents
  // and not from what the first had reported.
  EXPECT_EQ(again.changes[0], (std::vector<std::string>{"added:a", "added:c"}));
  second.Stop();
}

// A listener watching fields hears of a document that stays in its result only when one of them
// changes (a field that goes counts), but of every entry and exit.
TEST_F(ListenerTest, AListenerWatchingFieldsHearsOnlyOfThemAndOfEveryEntryAndExit) {
  ExpectOk(Tables().Doc("a").Set({{"GameServerId", "s1"}, {"Status", 1}, {"PlayersCount", 0}}));
  ExpectOk(Tables().Doc("b").Set({{"GameServerId", "s2"}, {"Status", 1}}));
  Recorded seen;
  auto listener = ListenTables(seen, Tables().EqualTo("GameServerId", "s1").WatchingFields({"Status"}));
  ASSERT_TRUE(PumpUntil([&] { return seen.changes.size() == 1; }));
  EXPECT_EQ(seen.changes[0], std::vector<std::string>{"added:a"});

  // The write is held as a function so that it starts when its step is reached; a task stored here
  // would start all the writes while the table is built.
  struct Step {
    const char* name;
    std::function<tasks::Task<void>()> write;
    std::vector<std::string> heard;  // none: nothing is delivered
  };
  // The steps build on each other and must keep their order. Repeating Status 2 is no change only
  // because the step before stored it, and the later Set drops Status because it replaces the
  // whole document. Table b is heard of only after it was assigned to s1, and its deletion is then
  // an exit.
  const Step steps[] = {
      {"an unwatched field", [&] { return Tables().Doc("a").Update({{"PlayersCount", 5}}); }, {}},
      {"a table elsewhere", [&] { return Tables().Doc("b").Update({{"Status", 2}}); }, {}},
      {"the watched field", [&] { return Tables().Doc("a").Update({{"Status", 2}, {"PlayersCount", 6}}); }, {"modified:a"}},
      {"the same value again", [&] { return Tables().Doc("a").Update({{"Status", 2}}); }, {}},
      {"the watched field gone", [&] { return Tables().Doc("a").Set({{"GameServerId", "s1"}}); }, {"modified:a"}},
      {"assigned", [&] { return Tables().Doc("b").Update({{"GameServerId", "s1"}}); }, {"added:b"}},
      {"unassigned", [&] { return Tables().Doc("a").Update({{"GameServerId", "s3"}}); }, {"removed:a"}},
      {"deleted", [&] { return Tables().Doc("b").Delete(); }, {"removed:b"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // Steps that deliver nothing leave the count as it is, so each step measures from its own
    // start.
    const std::size_t before = seen.changes.size();
    ExpectOk(step.write());
    if (step.heard.empty()) {
      // Past the listener's interval: anything it were to deliver would be here.
      for (int i = 0; i < 5; ++i) Settle();
      EXPECT_EQ(seen.changes.size(), before);
    } else {
      ASSERT_TRUE(PumpUntil([&] { return seen.changes.size() == before + 1; }));
      EXPECT_EQ(seen.changes.back(), step.heard);
    }
  }
}

TEST_F(ListenerTest, ADocumentListenerReportsTheDocumentNowAndAtEveryChange) {
  // Holds whether the document exists and its n, with -1 when there is no such field.
  std::vector<std::pair<bool, int>> seen;
  auto listener = backend->documents().DocAt("global/general").Listen([&](const Document& document) {
    seen.emplace_back(document.exists(), document.FieldAs<int>("n").value_or(-1));
  });
  ASSERT_TRUE(PumpUntil([&] { return seen.size() == 1; }));
  EXPECT_EQ(seen[0], std::make_pair(false, -1));
  ExpectOk(backend->documents().DocAt("global/general").Set({{"n", 1}}));
  ASSERT_TRUE(PumpUntil([&] { return seen.size() == 2; }));
  // A write of another document of the same collection is not a change of this one.
  ExpectOk(backend->documents().DocAt("global/other").Set({{"n", 5}}));
  ExpectOk(backend->documents().DocAt("global/general").Delete());
  ASSERT_TRUE(PumpUntil([&] { return seen.size() == 3; }));
  EXPECT_EQ(seen[1], std::make_pair(true, 1));
  // A snapshot caused by the write to global/other would have come here as (true, 1).
  EXPECT_EQ(seen[2], std::make_pair(false, -1));
}

TEST_F(ListenerTest, StopEndsCleanlyAndNoHandlerRunsAfterIt) {
  int calls = 0;
  auto listener = Tables().Listen([&](const QueryResult&) { ++calls; });
  ASSERT_TRUE(PumpUntil([&] { return calls == 1; }));
  // A change is written and its snapshot queued for the main thread; then the listener stops.
  auto write = Tables().Doc("a").Set({{"Order", 1}});
  // Sleeps instead of pumping: pumping would run the queued snapshot, which has to be still
  // waiting when the listener stops. The deadline keeps a lost snapshot from hanging the test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!(write.IsCompleted() && runtime.mainThreadQueue()->pending() > 0) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  // Without a queued handler the rest would pass without showing anything.
  ASSERT_GT(runtime.mainThreadQueue()->pending(), 0u);
  listener.Stop();
  // A second stop has to be harmless.
  listener.Stop();
  Settle();
  // Settling ran the queue, so the count stays at 1 only if the handler queued before the stop was
  // dropped.
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(listener.active());
  // A stop asked for by the caller counts as success, unlike the fault in the next test.
  EXPECT_TRUE(Await(listener.finished()).IsCompletedSuccessfully());
}

TEST_F(ListenerTest, AStoreFaultEndsTheListenerWithAFaultedCompletion) {
  // Shared with the storage that the factory makes, so the test can switch the fault while the
  // service runs.
  auto failReads = std::make_shared<std::atomic<bool>>(false);
  service.Stop();
  // Set while the service is stopped, so that the next start uses the wrapped storage on the same
  // database file.
  service.factory() = [file = dir.File("store.db"), failReads] {
    return std::make_unique<backendtest::FaultyStorage>(std::make_unique<SqliteStorage>(SqliteStorage::Settings{file}), failReads);
  };
  service.Start();
  auto faulty = OpenService();
  int calls = 0;
  auto listener = faulty->documents().Collection("tables").Listen([&](const QueryResult&) { ++calls; });
  // The first snapshot has to arrive before reads fail, so that the fault meets a running listener
  // and not its start.
  ASSERT_TRUE(PumpUntil([&] { return calls == 1; }));
  *failReads = true;
  // The commit succeeds because only reads and queries fail; it makes the listener run its query
  // again, and that meets the fault.
  ExpectOk(faulty->documents().DocAt("tables/t").Set({{"Order", 1}}));
  auto finished = Await(listener.finished());
  ASSERT_TRUE(finished.IsFaulted());
  EXPECT_NE(finished.Error().find("injected read fault"), std::string::npos);
  EXPECT_FALSE(listener.active());
  *failReads = false;
  // Reads work again by now, but a listener that ended with a fault stays ended and hears nothing
  // of this write.
  ExpectOk(faulty->documents().DocAt("tables/t").Set({{"Order", 2}}));
  Settle();
  EXPECT_EQ(calls, 1);
}

}  // namespace
