#pragma once

#include <string>
#include <vector>

#include "backend/ResourcePath.h"
#include "backend/StorageRecords.h"

namespace backend {

// What one call to the backend service reads and changes, so that the calls of a process keep
// their order only where it matters: a call waits for every earlier call that changes what it
// reads or changes, or reads what it changes. A path covers the documents under it (a query of
// a collection reads all of it). `Everything()` (account and operator calls, start-up) is
// ordered with every call; the listener calls are ordered among themselves.
class CallScope {
 public:
  static CallScope Everything();
  // Touches no stored document (a token checked against the service's keys).
  static CallScope Nothing() { return CallScope(); }
  static CallScope Reading(const ResourcePath& path);
  // A commit changes the documents it writes; a precondition alone (an increment by zero with a
  // floor: the lease fence) only reads its document.
  static CallScope OfWrites(const std::vector<WriteOperation>& writes);
  static CallScope Listeners();

  // Counts `path` as changed too.
  void AddChange(const ResourcePath& path) { changes_.push_back(path.segments()); }

  bool MustFollow(const CallScope& earlier) const;
  bool everything() const { return everything_; }

 private:
  using Segments = std::vector<std::string>;
  static bool AnyOverlap(const std::vector<Segments>& a, const std::vector<Segments>& b);

  bool everything_ = false;
  bool listeners_ = false;
  std::vector<Segments> reads_;
  std::vector<Segments> changes_;
};

}  // namespace backend
