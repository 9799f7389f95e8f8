// The service's listeners over a store: how often a query listener on a busy collection is
// evaluated.
#include "backend/ListenerHub.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "BackendTestSupport.h"
#include "backend/SqliteStorage.h"

namespace backendtest {
namespace {

using namespace std::chrono_literals;

class ListenerHubTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(storage.Open()); }

  // A listener on the tables of one server, as a table server holds it.
  std::shared_ptr<backend::ListenerState> ListenToServer(const std::string& serverId) {
    auto listener = std::make_shared<backend::ListenerState>();
    backend::QuerySpec query;
    query.collection = backend::ResourcePath::Parse("tables");
    query.filters.push_back(backend::Filter{"GameServerId", backend::FilterOp::EqualTo, backend::Value(serverId)});
    listener->query = query;
    listener->caller = backend::Identity::Service();
    listener->onQuery = [this](const backend::QueryResult& result) { snapshots.push_back(result); };
    hub.Add(listener);
    return listener;
  }
  void Write(const std::string& table, const std::string& serverId, int players) {
    ASSERT_TRUE(storage.Commit({backend::WriteOperation{backend::WriteOperation::Kind::Set, backend::ResourcePath::Parse("tables/" + table),
                                                        {{"GameServerId", serverId}, {"PlayersCount", players}}, {}}}));
    hub.NoteLocalWrite();
  }
  void Poll() {
    hub.Poll();
    for (auto& handler : delivered) handler();
    delivered.clear();
  }

  TempDir dir;
  backend::SqliteStorage storage{backend::SqliteStorage::Settings{dir.File("store.db")}};
  std::chrono::steady_clock::time_point now{};
  // How far the clock moves at each reading (an evaluation reads it before and after).
  std::chrono::milliseconds step{0};
  std::vector<std::function<void()>> delivered;
  std::vector<backend::QueryResult> snapshots;
  backend::ListenerHub hub{storage, [this](std::function<void()> handler) { delivered.push_back(std::move(handler)); }, 250ms,
                           [this] { return now += step; }};
};

// A lone write arrives at the next poll; a burst of writes within the interval arrives as one
// snapshot at its end, with every change of the burst; the wait costs no write.
TEST_F(ListenerHubTest, AQueryListenerOnABusyCollectionIsEvaluatedOncePerInterval) {
  ListenToServer("load-1");
  Poll();
  ASSERT_EQ(snapshots.size(), 1u) << "the first snapshot";
  now += 1s;
  Write("t1", "load-1", 1);
  Poll();
  ASSERT_EQ(snapshots.size(), 2u) << "a lone write waits for nothing";
  EXPECT_EQ(snapshots.back().changes.size(), 1u);

  now += 100ms;
  Write("t1", "load-1", 2);
  Write("t2", "load-1", 1);
  Poll();
  now += 100ms;
  Write("t3", "load-2", 1);
  Poll();
  EXPECT_EQ(snapshots.size(), 2u) << "evaluated again within the interval";
  now += 60ms;
  Poll();
  ASSERT_EQ(snapshots.size(), 3u) << "the burst's snapshot at the end of the interval";
  EXPECT_EQ(snapshots.back().documents.size(), 2u);
  EXPECT_EQ(snapshots.back().changes.size(), 2u) << "t1 modified and t2 added, together";
  now += 1s;
  Poll();
  EXPECT_EQ(snapshots.size(), 3u) << "nothing new";
}

// An evaluation that took 40 ms waits twenty times that (800 ms) rather than the interval.
TEST_F(ListenerHubTest, ACostlyQueryListenerWaitsInProportionToWhatItsEvaluationTook) {
  step = 40ms;
  ListenToServer("load-1");
  Poll();
  ASSERT_EQ(snapshots.size(), 1u);
  Write("t1", "load-1", 1);
  for (int polls = 0; polls < 15; ++polls) Poll();  // 600 ms
  EXPECT_EQ(snapshots.size(), 1u) << "evaluated again after the interval, not after twenty times its cost";
  for (int polls = 0; polls < 10; ++polls) Poll();  // 1 s in all
  EXPECT_EQ(snapshots.size(), 2u);
}

}  // namespace
}  // namespace backendtest
