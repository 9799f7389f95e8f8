#pragma once

#include <string>
#include <vector>

#include "backend/Storage.h"
#include "backend/Timestamp.h"

// Fills a store with the matches of a busy system for the history benchmarks: `count` matches
// over the two days before `now`, six players each drawn from `players`, every `featuredEvery`
// match with `featuredPlayer` first, twenty entries each. Seeded: the same store every time.
class MatchStoreFiller {
 public:
  struct Settings {
    int count = 100'000;
    std::vector<std::string> players;
    std::string featuredPlayer;
    int featuredEvery = 3;
    std::string tableId = "table-1";
  };

  // Writes in batches; exits the process when the store fails (a benchmark cannot go on).
  static void Fill(backend::Storage& storage, backend::Timestamp now, const Settings& settings);
  // "user-0" ... "user-{n-1}".
  static std::vector<std::string> NumberedUsers(int n);
};
