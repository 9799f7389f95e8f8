#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend/PostgresConnection.h"
#include "backend/PostgresStorage.h"
#include "backend/SqliteStorage.h"

namespace backendbench {

// Where one kind of storage keeps the benches' named data sets, kept between runs: SQLite files
// in a temporary folder always, and PostgreSQL schemas bench_<data set> when
// SEKA_BENCH_POSTGRES holds a libpq connection string (key=value form).
struct StoreKind {
  std::string name;
  // A storage on the data set, not yet opened.
  std::function<std::unique_ptr<backend::Storage>(const std::string& dataSet)> connect;
  // Removes the data set, so that the next storage starts on an empty store.
  std::function<void(const std::string& dataSet)> empty;
};

inline void CheckOrExit(const backend::Result<void>& done, const std::string& what) {
  if (done) return;
  std::fprintf(stderr, "bench: %s: %s\n", what.c_str(), done.error().Message().c_str());
  std::exit(1);
}

inline std::vector<StoreKind> StoreKinds(const std::string& folderName) {
  using namespace backend;
  std::vector<StoreKind> kinds;
  const auto folder = std::filesystem::temp_directory_path() / folderName;
  std::filesystem::create_directories(folder);
  const auto file = [folder](const std::string& dataSet) { return (folder / (dataSet + ".db")).string(); };
  kinds.push_back({"sqlite",
                   [file](const std::string& dataSet) -> std::unique_ptr<Storage> {
                     return std::make_unique<SqliteStorage>(SqliteStorage::Settings{file(dataSet)});
                   },
                   [file](const std::string& dataSet) {
                     for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file(dataSet) + suffix);
                   }});
  const char* server = std::getenv("SEKA_BENCH_POSTGRES");
  if (server == nullptr || *server == '\0') return kinds;
  // The data set names are the benches' own constants, the one text spliced into SQL here.
  const auto onAdmin = [server = std::string(server)](const std::string& sql) {
    PostgresConnection admin;
    CheckOrExit(admin.Open(server), "connecting to SEKA_BENCH_POSTGRES");
    CheckOrExit(admin.Execute(sql), "preparing the bench schema");
  };
  kinds.push_back({"postgres",
                   [server = std::string(server), onAdmin](const std::string& dataSet) -> std::unique_ptr<Storage> {
                     onAdmin("CREATE SCHEMA IF NOT EXISTS bench_" + dataSet);
                     return std::make_unique<PostgresStorage>(PostgresStorage::Settings{server + " options='-csearch_path=bench_" + dataSet + "'"});
                   },
                   [onAdmin](const std::string& dataSet) { onAdmin("DROP SCHEMA IF EXISTS bench_" + dataSet + " CASCADE"); }});
  return kinds;
}

// Google Benchmark's own main, for benches that register their benchmarks once per kind.
inline int RunRegisteredBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace backendbench
