// Backend timings: a write of one process reaching a listener of another, the match-history
// page of one user among 100,000 stored matches, and a client's partial update.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>

#include "FirebaseClient/FirebaseObjects.h"
#include "MatchStoreFiller.h"
#include "backend/Backend.h"
#include "backend/SqliteStorage.h"
#include "engine/Drivers.h"
#include "engine/Runtime.h"

extern char** environ;

namespace {

using namespace backend;

std::int64_t MonotonicNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string BenchDirectory() {
  const auto dir = std::filesystem::temp_directory_path() / "seka-backend-bench";
  std::filesystem::create_directories(dir);
  return dir.string();
}

BackendOptions ServiceOptions(const std::string& file) {
  BackendOptions options;
  options.storeFile = file;
  options.mode = BackendOptions::Mode::Service;
  options.passwordCost = PasswordHasher::Cost::Minimal();
  options.compositeIndexes = StoredRecordIndexes();
  return options;
}

// Steps the engine until the task completes (results are delivered by the frame's drain).
template <class T>
void Await(engine::ManualDriver& driver, const tasks::Task<T>& task) {
  while (!task.IsCompleted()) driver.Step();
  if (!task.IsCompletedSuccessfully()) {
    std::fprintf(stderr, "backend_bench: %s\n", task.Error().c_str());
    std::exit(1);
  }
}

// The second process of the latency benchmark: answers each ping with a pong that carries
// how long the ping took to reach its listener.
int RunEcho(const std::string& file) {
  engine::Runtime runtime;
  engine::ManualDriver driver(runtime);
  Backend store(ServiceOptions(file));
  Await(driver, store.CheckStore());
  std::int64_t last = -1;
  auto listener = store.documents().DocAt("bench/ping").Listen([&](const Document& ping) {
    const auto n = ping.FieldAs<std::int64_t>("n");
    const auto sent = ping.FieldAs<std::int64_t>("sent");
    if (!n || !sent || *n == last) return;
    last = *n;
    const std::int64_t oneWay = MonotonicNanos() - *sent;
    store.documents().DocAt("bench/pong").Set({{"n", *n}, {"oneWay", oneWay}});
  });
  while (getppid() != 1) {
    driver.Step();
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  return 0;
}

void CrossProcessListener(benchmark::State& state) {
  const std::string file = BenchDirectory() + "/latency.db";
  std::filesystem::remove(file);
  engine::Runtime runtime;
  engine::ManualDriver driver(runtime);
  Backend store(ServiceOptions(file));
  Await(driver, store.CheckStore());
  Await(driver, store.documents().DocAt("bench/ping").Set({{"n", -1}, {"sent", 0}}));

  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string echo = "--echo";
  std::vector<char*> argv{self.data(), echo.data(), const_cast<char*>(file.c_str()), nullptr};
  pid_t child = 0;
  posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), environ);

  std::int64_t seen = -1;
  double oneWaySum = 0;
  auto listener = store.documents().DocAt("bench/pong").Listen([&](const Document& pong) {
    const auto n = pong.FieldAs<std::int64_t>("n");
    if (!n || *n <= seen) return;
    seen = *n;
    oneWaySum += static_cast<double>(pong.FieldAs<std::int64_t>("oneWay").value_or(0));
  });
  // Let the echo process start and attach its listener.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::int64_t n = 0;
  for (auto _ : state) {
    ++n;
    store.documents().DocAt("bench/ping").Set({{"n", n}, {"sent", MonotonicNanos()}});
    while (seen < n) driver.Step();
  }
  state.counters["one_way_ms"] = oneWaySum / static_cast<double>(n) / 1e6;
  listener.Stop();
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
}
BENCHMARK(CrossProcessListener)->Unit(benchmark::kMillisecond)->Iterations(200)->UseRealTime();

constexpr int kMatches = 100'000;
constexpr int kUsers = 1000;
constexpr const char* kHeavyUser = "heavy-user";

// 100,000 matches over the last two days, six players each drawn from 1,000 users, and one
// user who played a third of them. Built once and kept between runs.
std::string HistoryStore(Timestamp now) {
  const std::string file = BenchDirectory() + "/history.db";
  SqliteStorage storage(SqliteStorage::Settings{file});
  if (!storage.Open().ok()) std::exit(1);
  storage.EnsureCompositeIndex(StoredRecordIndexes()[0]);
  QuerySpec all{ResourcePath().Child("matches"), {}, {}, {}, {}};
  all.filters = {{"players", FilterOp::ArrayContains, "user-0"}};
  if (auto existing = storage.RunQuery(all); existing.ok() && !existing.value().empty()) return file;
  MatchStoreFiller::Settings settings;
  settings.count = kMatches;
  settings.players = MatchStoreFiller::NumberedUsers(kUsers);
  settings.featuredPlayer = kHeavyUser;
  MatchStoreFiller::Fill(storage, now, settings);
  return file;
}

void HistoryQuery(benchmark::State& state, const std::string& user) {
  const Timestamp now = Timestamp::FromTimePoint(std::chrono::system_clock::now());
  const std::string file = HistoryStore(now);
  engine::Runtime runtime;
  engine::ManualDriver driver(runtime);
  Backend store(ServiceOptions(file));
  Await(driver, store.CheckStore());
  auto page = store.documents()
                  .Collection("matches")
                  .ArrayContains("players", user)
                  .GreaterThan("startTime", Timestamp::FromMicros(now.micros() - 24LL * 3600 * 1'000'000))
                  .OrderBy("startTime", Direction::Descending)
                  .OrderById(Direction::Descending)
                  .Limit(10);
  auto first = page.Get();
  Await(driver, first);
  const auto& last = first.Result().documents.back();
  const auto second = page.StartAfter({*last.Find("startTime"), last.id()});
  bool useCursor = false;
  for (auto _ : state) {
    auto result = (useCursor ? second : page).Get();
    while (!result.IsCompleted()) {
    }
    benchmark::DoNotOptimize(result.Result().documents.size());
    useCursor = !useCursor;
  }
}
BENCHMARK_CAPTURE(HistoryQuery, typical_user, std::string("user-17"))->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(HistoryQuery, user_in_a_third_of_all_matches, std::string(kHeavyUser))->Unit(benchmark::kMicrosecond)->UseRealTime();

void PartialUpdate(benchmark::State& state, SqliteStorage::SyncPolicy sync) {
  const std::string file = BenchDirectory() + "/update.db";
  std::filesystem::remove(file);
  engine::Runtime runtime;
  engine::ManualDriver driver(runtime);
  {
    Backend service(ServiceOptions(file));
    Await(driver, service.CheckStore());
    Await(driver, service.admin().CreateAccount("bench@example.com", "secret1"));
  }
  BackendOptions options = ServiceOptions(file);
  options.mode = BackendOptions::Mode::Client;
  options.sync = sync;
  Backend client(options);
  Await(driver, client.CheckStore());
  auto signedIn = client.accounts().SignIn("bench@example.com", "secret1");
  Await(driver, signedIn);
  const auto editable = client.documents().DocAt("users/" + signedIn.Result()->userId() + "/states/editable");
  int avatar = 0;
  for (auto _ : state) {
    auto updated = editable.Update({{"nickname", "bench"}, {"avatar", ++avatar % 10}});
    while (!updated.IsCompleted()) {
    }
    if (!updated.IsCompletedSuccessfully()) state.SkipWithError(updated.Error().c_str());
  }
}
BENCHMARK_CAPTURE(PartialUpdate, wal_synchronous_normal, SqliteStorage::SyncPolicy::Normal)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(PartialUpdate, wal_synchronous_full, SqliteStorage::SyncPolicy::Full)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--echo") == 0) return RunEcho(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
