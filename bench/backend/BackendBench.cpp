// The backend service's timings on loopback, through seka-backend's own code in this process:
// a document read and a partial update by 64 concurrent callers (p50, p99, calls per second), a
// write reaching 1,000 listening clients, and the match-history page of one user among 100,000
// stored matches. On the embedded SQLite store always, and on PostgreSQL when SEKA_BENCH_POSTGRES
// holds a libpq connection string (see StoreKinds.h).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "FirebaseClient/FirebaseObjects.h"
#include "MatchStoreFiller.h"
#include "StoreKinds.h"
#include "backend/Backend.h"
#include "backend/service/LocalService.h"
#include "engine/Drivers.h"
#include "engine/Log.h"
#include "engine/Runtime.h"

namespace {

using namespace backend;
using Clock = std::chrono::steady_clock;

// How many calls DocumentRead and PartialUpdate keep in flight at once; each caller is a Backend
// of its own, not a thread.
constexpr int kCallers = 64;
constexpr int kListeners = 1000;

using backendbench::StoreKind;

// Starts a service on a data set, or prints the error and ends the process. The storage factory
// keeps `kind` by reference, so the StoreKind must outlive the returned service.
std::unique_ptr<service::LocalService> StartService(const StoreKind& kind, const std::string& dataSet) {
  service::ServiceSettings settings;
  settings.port = 0;
  // PartialUpdate creates and signs in 64 accounts before its timed part; the minimal hashing cost
  // keeps that set-up short.
  settings.passwordCost = PasswordHasher::Cost::Minimal();
  settings.compositeIndexes = StoredRecordIndexes();
  settings.logRefusals = false;
  // Every caller comes from this one machine, so the per-address and connection limits are raised
  // far above the 64 callers and 1,000 listeners used here.
  settings.limits.signInsPerAddress = 1'000'000;
  settings.limits.maxConnections = 100'000;
  auto local = std::make_unique<service::LocalService>(settings, [&kind, dataSet] { return kind.connect(dataSet); });
  if (auto started = local->Start(); !started) {
    std::fprintf(stderr, "backend_bench: %s\n", started.error().Message().c_str());
    std::exit(1);
  }
  return local;
}

// Steps the driver until the task completes, then hands back its result; a failed task ends the
// process. The 20 microsecond sleep between steps would blur a latency, so this serves set-up and
// not the timed loops.
template <class T>
T Await(engine::ManualDriver& driver, tasks::Task<T> task) {
  while (!task.IsCompleted()) {
    driver.Step();
    std::this_thread::sleep_for(std::chrono::microseconds(20));
  }
  if (!task.IsCompletedSuccessfully()) {
    std::fprintf(stderr, "backend_bench: %s\n", task.Error().c_str());
    std::exit(1);
  }
  if constexpr (!std::is_void_v<T>) return task.Result();
}

// Sorts its own copy, so the caller's order stays as it was. The index is fraction times size,
// rounded down: for 20,000 values 0.5 picks index 10,000 and 0.99 picks 19,800. The clamp to the
// last index covers a fraction of 1, and an empty list gives 0.
double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(values.size())))];
}

// Runs `calls` calls from kCallers callers at once, each starting its next call when its last
// has completed, and reports the latency percentiles and the throughput.
template <class Call>
void Concurrently(benchmark::State& state, engine::ManualDriver& driver, int calls, Call call) {
  using TaskType = decltype(call(0));
  // One caller's slot. The task is optional because a slot holds none until its first call, and
  // `began` means something just while `busy` is set.
  struct Pending {
    std::optional<TaskType> task;
    Clock::time_point began;
    bool busy = false;
  };
  std::vector<double> latencies;
  for (auto _ : state) {
    latencies.clear();
    std::vector<Pending> callers(kCallers);
    int started = 0, done = 0;
    const auto begin = Clock::now();
    while (done < calls) {
      // One sweep over the slots from a single thread. A slot whose call has completed is freed
      // and refilled in the same pass, so 64 calls stay in flight until `started` reaches `calls`;
      // after that the slots drain. Completion is noticed when the sweep gets to the slot, so a
      // latency includes the wait for that visit.
      for (int i = 0; i < kCallers; ++i) {
        Pending& p = callers[static_cast<std::size_t>(i)];
        if (p.busy && p.task->IsCompleted()) {
          // A failed call marks the run as failed but still counts as done; otherwise `done` would
          // never reach `calls` and the loop would not end.
          if (!p.task->IsCompletedSuccessfully()) state.SkipWithError(p.task->Error().c_str());
          latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - p.began).count());
          p.busy = false;
          ++done;
        }
        if (!p.busy && started < calls) {
          p.began = Clock::now();
          // The argument is the caller's index, 0 to 63, not the number of the call, so a callback
          // can pick that caller's own Backend or document.
          p.task = call(i);
          p.busy = true;
          ++started;
        }
      }
      driver.Step();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    // The counters are assigned, not summed, so with several iterations the last one's figures
    // would stand. These benchmarks are registered with one iteration.
    state.counters["p50_us"] = Percentile(latencies, 0.5);
    state.counters["p99_us"] = Percentile(latencies, 0.99);
    state.counters["calls_per_s"] = static_cast<double>(calls) / seconds;
  }
}

// Opens the callers one after another, each with its store check completed before the next, so no
// connection set-up falls into the timed part.
std::vector<std::unique_ptr<Backend>> OpenCallers(engine::ManualDriver& driver, const service::LocalService& local, BackendOptions::Mode mode,
                                                  int count) {
  std::vector<std::unique_ptr<Backend>> callers;
  for (int i = 0; i < count; ++i) {
    callers.push_back(std::make_unique<Backend>(local.CallerOptions(mode)));
    Await(driver, callers.back()->CheckStore());
  }
  return callers;
}

void DocumentRead(benchmark::State& state, const StoreKind& kind) {
  engine::Runtime runtime;
  engine::ManualDriver driver(runtime);
  // The data set is emptied before the service opens a storage on it. The locals after it are
  // destroyed in reverse order: callers first, then the service, then the driver and runtime they
  // ran on.
  kind.empty("read");
  auto local = StartService(kind, "read");
  auto callers = OpenCallers(driver, *local, BackendOptions::Mode::Service, kCallers);
  Await(driver, callers[0]->documents().DocAt("tables/t1").Set({{"Name", "Стіл 1"}, {"PlayersCount", 3}, {"Order", 1}}));
  Concurrently(state, driver, 20'000,
               [&](int i) { return callers[static_cast<std::size_t>(i)]->documents().DocAt("tables/t1").Get(ReadSource::Server); });
}

// Times updates that do not share a document: caller i signs in as its own user and writes that
// user's states/editable. A Service-mode Backend creates the accounts first, since the callers
// themselves are in Client mode.
void PartialUpdate(benchmark::State& state, const StoreKind& kind) {
  engine::Runtime runtime;
  engine::ManualDriver driver(runtime);
  kind.empty("update");
  auto local = StartService(kind, "update");
  auto admin = std::make_unique<Backend>(local->CallerOptions(BackendOptions::Mode::Service));
  Await(driver, admin->CheckStore());
  auto callers = OpenCallers(driver, *local, BackendOptions::Mode::Client, kCallers);
  std::vector<DocumentRef> editable;
  for (int i = 0; i < kCallers; ++i) {
    const std::string email = "caller" + std::to_string(i) + "@example.com";
    Await(driver, admin->admin().CreateAccount(email, "secret1"));
    auto user = Await(driver, callers[static_cast<std::size_t>(i)]->accounts().SignIn(email, "secret1"));
    editable.push_back(callers[static_cast<std::size_t>(i)]->documents().DocAt("users/" + user->userId() + "/states/editable"));
  }
  int avatar = 0;
  Concurrently(state, driver, 20'000, [&](int i) {
    // The counter is shared by all callers and needs no lock, because Concurrently starts every
    // call from its own thread. The values run 1 to 9, then 0, so successive calls carry different
    // data.
    return editable[static_cast<std::size_t>(i)].Update({{"nickname", "bench"}, {"avatar", ++avatar % 10}});
  });
}

// One write of a document that 1,000 clients listen to: the time until each of them has it.
void WriteToListeners(benchmark::State& state, const StoreKind& kind) {
  engine::Log::SetStderrLevel(engine::LogLevel::Error);
  engine::Runtime runtime;
  engine::ManualDriver driver(runtime);
  kind.empty("fanout");
  auto local = StartService(kind, "fanout");
  auto writer = std::make_unique<Backend>(local->CallerOptions(BackendOptions::Mode::Service));
  Await(driver, writer->CheckStore());
  Await(driver, writer->documents().DocAt("tables/t1").Set({{"n", 0}}));
  auto listeners = OpenCallers(driver, *local, BackendOptions::Mode::Service, kListeners);
  // -1 stands for nothing received yet. It differs from the stored 0, so waiting for everyone(0)
  // shows that each listener has had its first snapshot before any write is timed.
  std::vector<int> seen(kListeners, -1);
  std::vector<double> delays;
  Clock::time_point sentAt;
  int round = 0;
  std::vector<Subscription> subscriptions;
  for (int i = 0; i < kListeners; ++i) {
    subscriptions.push_back(listeners[static_cast<std::size_t>(i)]->documents().DocAt("tables/t1").Listen([&, i](const Document& document) {
      const int n = document.FieldAs<int>("n").value_or(-1);
      // Counts a listener once per round: a repeated snapshot with the same n is skipped through
      // `seen`, and one from an earlier round fails the comparison with `round`.
      if (n == round && seen[static_cast<std::size_t>(i)] != n) delays.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sentAt).count());
      seen[static_cast<std::size_t>(i)] = n;
    }));
  }
  const auto everyone = [&](int n) { return std::all_of(seen.begin(), seen.end(), [n](int value) { return value == n; }); };
  while (!everyone(0)) driver.Step();
  for (auto _ : state) {
    // Also drops the delays noted for the first snapshots, which were measured before `sentAt` was
    // ever set.
    delays.clear();
    // Starts at 1 because every listener already holds 0. `round` is the variable the handlers
    // compare with, so it has to change before the write goes out.
    for (round = 1; round <= 20; ++round) {
      sentAt = Clock::now();
      writer->documents().DocAt("tables/t1").Set({{"n", round}});
      // The deadline keeps one missing delivery from blocking the bench. A listener that misses it
      // adds no delay, so `deliveries` falls below the full 20 x 1,000 = 20,000.
      const auto deadline = Clock::now() + std::chrono::seconds(10);
      while (!everyone(round) && Clock::now() < deadline) driver.Step();
    }
    state.counters["p50_ms"] = Percentile(delays, 0.5);
    state.counters["p99_ms"] = Percentile(delays, 0.99);
    state.counters["deliveries"] = static_cast<double>(delays.size());
  }
  // Stops the handlers while the locals they hold by reference still exist.
  for (auto& subscription : subscriptions) subscription.Stop();
}

constexpr int kMatches = 100'000;
constexpr int kUsers = 1000;
constexpr const char* kHeavyUser = "heavy-user";

// 100,000 matches over the last two days, six players each drawn from 1,000 users, and one
// user who played a third of them. Built once and kept between runs.
void BuildHistory(const StoreKind& kind, Timestamp now) {
  // A storage opened directly, without a service. It is closed on return, before HistoryQuery
  // starts its service on the same data set.
  auto storage = kind.connect("history");
  if (!storage->Open().ok()) std::exit(1);
  storage->EnsureCompositeIndex(StoredRecordIndexes()[0]);
  QuerySpec all{ResourcePath().Child("matches"), {}, {}, {}, {}};
  // A single stored match of user-0 counts as a filled store. Nothing here empties the history
  // set, so new fill settings take effect after the old data is removed.
  all.filters = {{"players", FilterOp::ArrayContains, "user-0"}};
  if (auto existing = storage->RunQuery(all); existing.ok() && !existing.value().empty()) return;
  MatchStoreFiller::Settings settings;
  settings.count = kMatches;
  settings.players = MatchStoreFiller::NumberedUsers(kUsers);
  settings.featuredPlayer = kHeavyUser;
  MatchStoreFiller::Fill(*storage, now, settings);
}

void HistoryQuery(benchmark::State& state, const StoreKind& kind, const std::string& user) {
  const Timestamp now = Timestamp::FromTimePoint(std::chrono::system_clock::now());
  BuildHistory(kind, now);
  engine::Runtime runtime;
  engine::ManualDriver driver(runtime);
  auto local = StartService(kind, "history");
  Backend store(local->CallerOptions(BackendOptions::Mode::Service));
  Await(driver, store.CheckStore());
  // Ten matches of one user from the last day, newest first. The bound is 86,400,000,000
  // microseconds, beyond a 32-bit int, hence the LL. The order by id settles ties between equal
  // start times.
  auto page = store.documents()
                  .Collection("matches")
                  .ArrayContains("players", user)
                  .GreaterThan("startTime", Timestamp::FromMicros(now.micros() - 24LL * 3600 * 1'000'000))
                  .OrderBy("startTime", Direction::Descending)
                  .OrderById(Direction::Descending)
                  .Limit(10);
  const QueryResult first = Await(driver, page.Get());
  const auto& last = first.documents.back();
  // The cursor gives the last document's values in the order of the two sort keys, start time and
  // then id, so the second page resumes right after it even among equal start times.
  const auto second = page.StartAfter({*last.Find("startTime"), last.id()});
  bool useCursor = false;
  for (auto _ : state) {
    auto result = (useCursor ? second : page).Get();
    // Spins without sleeping or stepping the driver, so neither adds to a latency counted in
    // microseconds.
    while (!result.IsCompleted()) {
    }
    benchmark::DoNotOptimize(result.Result().documents.size());
    // Iterations alternate between the first page and the cursor page, so the reported time is an
    // average over both.
    useCursor = !useCursor;
  }
}

}  // namespace

// Registers the benchmarks for each kind of store, then runs them. The loop's StoreKind objects
// are gone by the time they run; RegisterBenchmark keeps its own copies of the arguments.
int main(int argc, char** argv) {
  for (const StoreKind& kind : backendbench::StoreKinds("seka-backend-bench")) {
    const auto once = [&kind](const std::string& name, void (*run)(benchmark::State&, const StoreKind&)) {
      // One iteration, because each of these functions already does thousands of operations or
      // deliveries inside it and sets up a whole service around it.
      benchmark::RegisterBenchmark((name + "/" + kind.name).c_str(), run, kind)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
    };
    once("DocumentRead", DocumentRead);
    once("PartialUpdate", PartialUpdate);
    once("WriteToListeners", WriteToListeners);
    for (const std::string user : {"user-17", kHeavyUser}) {
      benchmark::RegisterBenchmark(("HistoryQuery/" + kind.name + (user == kHeavyUser ? "/user_in_a_third_of_all_matches" : "/typical_user")).c_str(),
                                   HistoryQuery, kind, user)
          ->Unit(benchmark::kMicrosecond)
          ->UseRealTime();
    }
  }
  return backendbench::RunRegisteredBenchmarks(argc, argv);
}
