// The storages themselves, without a backend around them: the match-history page of one user
// among 100,000 stored matches, a document read, a partial update, a conditional debit, and
// how soon a commit of one connection is noticed by another. On the embedded SQLite file
// always, and on PostgreSQL when SEKA_BENCH_POSTGRES holds a libpq connection string (the
// bench keeps its data in the schemas bench_history and bench_small there, and the SQLite
// files in the temporary folder, between runs).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "HistoryMatches.h"
#include "StoreKinds.h"

namespace {

using namespace backend;

using backendbench::CheckOrExit;
using backendbench::kDay;
using backendbench::kHeavyUser;
using backendbench::StoreKind;

WriteOperation SetOp(const ResourcePath& path, Map fields) { return WriteOperation{WriteOperation::Kind::Set, path, std::move(fields), {}}; }

std::unique_ptr<Storage> Opened(const StoreKind& kind, const std::string& dataSet) {
  auto storage = kind.connect(dataSet);
  CheckOrExit(storage->Open(), "opening the store");
  return storage;
}

// A first page of ten of the last day's matches, newest first, and the page after it, in turn.
void HistoryPage(benchmark::State& state, const StoreKind& kind, const std::string& user) {
  const Timestamp now = Timestamp::FromTimePoint(std::chrono::system_clock::now());
  auto storage = Opened(kind, "history");
  backendbench::FillHistory(*storage, now);
  QuerySpec page{ResourcePath().Child("matches"),
                 {{"players", FilterOp::ArrayContains, user}, {"startTime", FilterOp::GreaterThan, Timestamp::FromMicros(now.micros() - kDay)}},
                 {{"startTime", Direction::Descending, false}, {"", Direction::Descending, true}},
                 10,
                 {}};
  auto first = storage->RunQuery(page);
  if (!first.ok() || first.value().size() < 10) {
    state.SkipWithError("the history store has too few matches");
    return;
  }
  QuerySpec next = page;
  next.startAfter = std::vector<Value>{first.value().back().fields.at("startTime"), first.value().back().path.id()};
  bool useCursor = false;
  for (auto _ : state) {
    auto rows = storage->RunQuery(useCursor ? next : page);
    if (!rows.ok() || rows.value().size() != 10) state.SkipWithError("a history page came back short");
    useCursor = !useCursor;
  }
}

void ReadDocument(benchmark::State& state, const StoreKind& kind) {
  auto storage = Opened(kind, "small");
  const ResourcePath path = ResourcePath::Parse("users/bench/states/editable");
  CheckOrExit(storage->Commit({SetOp(path, {{"nickname", "bench"}, {"avatar", 3}})}), "storing the document");
  for (auto _ : state) {
    auto read = storage->ReadDocument(path);
    if (!read.ok() || !read.value()) state.SkipWithError("the read failed");
  }
}

void PartialUpdate(benchmark::State& state, const StoreKind& kind) {
  auto storage = Opened(kind, "small");
  const ResourcePath path = ResourcePath::Parse("users/bench/states/editable");
  CheckOrExit(storage->Commit({SetOp(path, {{"nickname", "bench"}, {"avatar", 3}})}), "storing the document");
  int avatar = 0;
  for (auto _ : state) {
    auto done = storage->Commit({WriteOperation{WriteOperation::Kind::Update, path, {{"nickname", "bench"}, {"avatar", ++avatar % 10}}, {}}});
    if (!done) state.SkipWithError(done.error().Message().c_str());
  }
}

void ConditionalDebit(benchmark::State& state, const StoreKind& kind) {
  auto storage = Opened(kind, "small");
  const ResourcePath path = ResourcePath::Parse("users/bench/states/readonly");
  CheckOrExit(storage->Commit({SetOp(path, {{"balance", std::int64_t{1} << 60}})}), "storing the balance");
  for (auto _ : state) {
    auto done = storage->Commit({WriteOperation{WriteOperation::Kind::Increment, path, {}, {{"balance", -1}}, 0}});
    if (!done) state.SkipWithError(done.error().Message().c_str());
  }
}

// One connection commits; another polls ChangedElsewhere, as a listening backend's worker does.
void ChangeNoticedElsewhere(benchmark::State& state, const StoreKind& kind) {
  auto writer = Opened(kind, "small");
  auto watcher = Opened(kind, "small");
  const ResourcePath path = ResourcePath::Parse("tables/bench");
  int n = 0;
  for (auto _ : state) {
    CheckOrExit(writer->Commit({SetOp(path, {{"n", ++n}})}), "writing");
    while (true) {
      auto changed = watcher->ChangedElsewhere();
      if (!changed.ok()) {
        state.SkipWithError(changed.error().Message().c_str());
        break;
      }
      if (changed.value()) break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (const StoreKind& kind : backendbench::StoreKinds("seka-storage-bench")) {
    const std::string& name = kind.name;
    benchmark::RegisterBenchmark(("HistoryPage/" + name + "/typical_user").c_str(), HistoryPage, kind, std::string("user-17"))
        ->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark(("HistoryPage/" + name + "/user_in_a_third_of_all_matches").c_str(), HistoryPage, kind, std::string(kHeavyUser))
        ->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark(("ReadDocument/" + name).c_str(), ReadDocument, kind)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark(("PartialUpdate/" + name).c_str(), PartialUpdate, kind)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark(("ConditionalDebit/" + name).c_str(), ConditionalDebit, kind)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark(("ChangeNoticedElsewhere/" + name).c_str(), ChangeNoticedElsewhere, kind)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
  }
  return backendbench::RunRegisteredBenchmarks(argc, argv);
}
