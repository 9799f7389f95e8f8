/*
 * Generates match documents and stores them under "matches" for benchmarks to query. Fill builds
 * one Set operation per match and hands the operations to Commit in batches. The generator's seed
 * is fixed, so the order of the draws decides the content.
 */
#include "MatchStoreFiller.h"

#include <cstdio>
#include <cstdlib>
#include <random>

#include "backend/ResourcePath.h"
#include "backend/StorageRecords.h"

void MatchStoreFiller::Fill(backend::Storage& storage, backend::Timestamp now, const Settings& settings) {
  using namespace backend;
  // mt19937 gives the same numbers with every standard library, which the standard distributions
  // do not promise; the draws below are therefore reduced with %.
  std::mt19937 random(7);
  std::vector<WriteOperation> batch;
  const std::int64_t twoDays = 2LL * 24 * 3600 * 1'000'000;
  const auto commit = [&] {
    if (auto written = storage.Commit(batch); !written.ok()) {
      std::fprintf(stderr, "bench: the match store could not be written\n");
      std::exit(1);
    }
    batch.clear();
  };
  for (int i = 0; i < settings.count; ++i) {
    Array players;
    for (int p = 0; p < 6; ++p) players.push_back(settings.players[random() % settings.players.size()]);
    // Replaces the first player after all six draws, so featuring someone does not shift the later
    // random numbers. With featuredEvery at 3, matches 0, 3 and 6 are featured; it must not be 0.
    if (!settings.featuredPlayer.empty() && i % settings.featuredEvery == 0) players[0] = settings.featuredPlayer;
    Array history;
    for (int e = 0; e < 20; ++e) history.push_back(Map{{"userIndex", e % 6}, {"action", 57}, {"value", e * 10}});
    const std::string id = "match-" + std::to_string(i);
    const Timestamp start = Timestamp::FromMicros(now.micros() - static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(twoDays)));
    batch.push_back(WriteOperation{WriteOperation::Kind::Set, ResourcePath().Child("matches").Child(id),
                                   Map{{"id", id}, {"tableId", settings.tableId}, {"gameMode", 1}, {"startTime", start},
                                       {"endTime", Timestamp::FromMicros(start.micros() + 60'000'000)}, {"players", players},
                                       {"history", history}},
                                   {}});
    if (batch.size() == 2000) commit();
  }
  // Writes the remainder: 4,500 matches leave 500 after two full batches.
  commit();
}

std::vector<std::string> MatchStoreFiller::NumberedUsers(int n) {
  std::vector<std::string> users;
  for (int i = 0; i < n; ++i) users.push_back("user-" + std::to_string(i));
  return users;
}
