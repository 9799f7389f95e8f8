// Backend services of several processes (here: two in one process, each with its own storage
// connection) on one store: listeners of one see the writes made through the other.
#include <chrono>
#include <thread>

#include "StorageContract.h"
#include "backend/Backend.h"
#include "backend/service/LocalService.h"
#include "engine/Drivers.h"
#include "engine/Runtime.h"

namespace {

using namespace backend;
using namespace backendtest;

// The services are declared after the runtime and driver, so they are destroyed first. The store
// sits in the base class and outlives them all, which the connect callback below needs because it
// reaches the store through the fixture.
class ListenerContract : public StorageContract {
 protected:
  std::unique_ptr<Backend> OpenService() {
    service::ServiceSettings settings;
    // Both services run in this one process, so neither is tied to a fixed port that the other
    // would want too.
    settings.port = 0;
    settings.passwordCost = PasswordHasher::Cost::Minimal();
    // A short interval keeps the wait for a foreign write far below the ten seconds PumpUntil
    // allows.
    settings.pollInterval = std::chrono::milliseconds(2);
    settings.logRefusals = false;
    services.push_back(std::make_unique<service::LocalService>(settings, [this] { return store->Connect(); }));
    EXPECT_TRUE(services.back()->Start());
    auto backend = std::make_unique<Backend>(services.back()->CallerOptions(BackendOptions::Mode::Service));
    // Each pass asks again instead of keeping one task, and the next line reads the result of yet
    // another call. This relies on a later check being complete at once after an earlier one was.
    EXPECT_TRUE(PumpUntil([&] { return backend->CheckStore().IsCompleted(); }));
    EXPECT_EQ(backend->CheckStore().Result(), StoreStatus::Available);
    return backend;
  }

  // Steps frames until `done` holds; false after 10 s.
  template <class Predicate>
  bool PumpUntil(Predicate done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      // The predicate is tested before the clock, so a condition that becomes true during the last
      // sleep still counts.
      if (std::chrono::steady_clock::now() > deadline) return false;
      driver.Step();
      // The pause leaves time to the other threads instead of spinning on the driver.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  engine::Runtime runtime;
  engine::ManualDriver driver{runtime};
  std::vector<std::unique_ptr<service::LocalService>> services;
};

TEST_P(ListenerContract, BackendsSharingAStoreSeeEachOthersWritesThroughListeners) {
  auto server = OpenService();
  auto other = OpenService();
  std::vector<int> counts;
  // The -1 stands for a missing field or a missing document alike, so it is expected both before
  // the first write and after the delete.
  auto document = server->documents().DocAt("tables/t1").Listen([&](const Document& table) {
    counts.push_back(table.FieldAs<int>("PlayersCount").value_or(-1));
  });
  std::vector<std::vector<ChangeKind>> changes;
  // Both 2 and 3 pass the filter, so the update shows up as Modified and does not enter or leave
  // the result.
  auto query = server->documents().Collection("tables").GreaterThan("PlayersCount", 0).Listen([&](const QueryResult& result) {
    std::vector<ChangeKind> kinds;
    for (const Change& change : result.changes) kinds.push_back(change.kind);
    changes.push_back(kinds);
  });
  // Both first snapshots must be in before anything is written. Otherwise a write could be folded
  // into the first snapshot and the exact counts below would not hold.
  ASSERT_TRUE(PumpUntil([&] { return counts.size() == 1 && changes.size() == 1; }));

  auto set = other->documents().DocAt("tables/t1").Set({{"PlayersCount", 2}});
  // The listeners may hear the write before its own answer comes back: wait for both.
  ASSERT_TRUE(PumpUntil([&] { return counts.size() == 2 && changes.size() == 2 && set.IsCompleted(); }));
  ASSERT_TRUE(set.IsCompletedSuccessfully()) << set.Error();
  auto update = other->documents().DocAt("tables/t1").Update({{"PlayersCount", 3}});
  // The update's own answer is not awaited here: the two new snapshots already prove that it was
  // applied.
  ASSERT_TRUE(PumpUntil([&] { return counts.size() == 3 && changes.size() == 3; }));
  auto removal = other->documents().DocAt("tables/t1").Delete();
  ASSERT_TRUE(PumpUntil([&] { return counts.size() == 4 && changes.size() == 4; }));

  EXPECT_EQ(counts, (std::vector<int>{-1, 2, 3, -1}));
  EXPECT_EQ(changes, (std::vector<std::vector<ChangeKind>>{{}, {ChangeKind::Added}, {ChangeKind::Modified}, {ChangeKind::Removed}}));
  // The callbacks hold references to the local vectors, so both listeners are stopped while those
  // still exist.
  document.Stop();
  query.Stop();
}

INSTANTIATE_TEST_SUITE_P(Storages, ListenerContract, testing::Values("sqlite", "postgres"), StoreKindName);

}  // namespace
