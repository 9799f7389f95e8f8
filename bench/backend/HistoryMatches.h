/*
 * Fills a store with generated match documents for timing history queries, writing straight to the
 * storage interface. The index is declared before the look for existing data, so a store filled
 * earlier gets it too. A failed declaration or commit prints its error and ends the process, while
 * a failed lookup is treated as finding nothing and the fill goes ahead.
 */
#pragma once

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "backend/Storage.h"

namespace backendbench {

constexpr int kMatches = 100'000;
constexpr int kUsers = 1000;
constexpr const char* kHeavyUser = "heavy-user";
constexpr std::int64_t kDay = 24LL * 3600 * 1'000'000;

// Stores, unless the store has them already, the matches of the history benchmarks: 100,000
// over the two days before `now`, six players each drawn from 1,000 users, and one user who
// played a third of them. Declares the history index first.
inline void FillHistory(backend::Storage& storage, backend::Timestamp now) {
  using namespace backend;
  auto check = [](const Result<void>& done) {
    if (done) return;
    std::fprintf(stderr, "bench: storing the matches: %s\n", done.error().Message().c_str());
    std::exit(1);
  };
  check(storage.EnsureCompositeIndex(CompositeIndex{"matches", "players", "startTime"}));
  QuerySpec heavy{ResourcePath().Child("matches"), {{"players", FilterOp::ArrayContains, kHeavyUser}}, {}, 1, {}};
  if (auto existing = storage.RunQuery(heavy); existing.ok() && !existing.value().empty()) return;
  // The fixed seed makes each fill draw the same players for the same match.
  std::mt19937 random(7);
  std::vector<WriteOperation> batch;
  for (int i = 0; i < kMatches; ++i) {
    Array players;
    for (int p = 0; p < 6; ++p) players.push_back("user-" + std::to_string(random() % kUsers));
    // Replaces the first drawn player in matches 0, 3, 6 and so on up to 99,999, which makes
    // 33,334 matches.
    if (i % 3 == 0) players[0] = kHeavyUser;
    Array history;
    for (int e = 0; e < 20; ++e) history.push_back(Map{{"userIndex", e % 6}, {"action", 57}, {"value", e * 10}});
    const std::string id = "match-" + std::to_string(i);
    const Timestamp start = Timestamp::FromMicros(now.micros() - static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(2 * kDay)));
    batch.push_back(WriteOperation{WriteOperation::Kind::Set, ResourcePath().Child("matches").Child(id),
                                   Map{{"id", id}, {"tableId", "table-1"}, {"gameMode", 1}, {"startTime", start},
                                       {"endTime", Timestamp::FromMicros(start.micros() + 60'000'000)}, {"players", players},
                                       {"history", history}},
                                   {}});
    if (batch.size() == 2000) {
      check(storage.Commit(batch));
      batch.clear();
    }
  }
  // Stores what is left below a full batch; 100,000 matches make exactly 50 batches of 2,000, so
  // here it is empty.
  check(storage.Commit(batch));
}

}  // namespace backendbench
