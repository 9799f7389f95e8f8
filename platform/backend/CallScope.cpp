/*
 * Records which paths a call reads and changes, and decides from that whether it must wait for an
 * earlier call. The factories fill the sets, and MustFollow compares them pairwise by path prefix.
 */
#include "backend/CallScope.h"

#include <algorithm>

namespace backend {

namespace {

// An increment with no deltas at all counts as a check too, as long as it has a minimum.
bool OnlyChecks(const WriteOperation& write) {
  return write.kind == WriteOperation::Kind::Increment && write.minimumAfter.has_value() &&
         std::all_of(write.deltas.begin(), write.deltas.end(), [](const auto& delta) { return delta.second == 0; });
}

}  // namespace

CallScope CallScope::Everything() {
  CallScope scope;
  scope.everything_ = true;
  return scope;
}

CallScope CallScope::Reading(const ResourcePath& path) {
  CallScope scope;
  scope.reads_.push_back(path.segments());
  return scope;
}

CallScope CallScope::OfWrites(const std::vector<WriteOperation>& writes) {
  CallScope scope;
  for (const WriteOperation& write : writes) (OnlyChecks(write) ? scope.reads_ : scope.changes_).push_back(write.path.segments());
  return scope;
}

CallScope CallScope::Listeners() {
  CallScope scope;
  scope.listeners_ = true;
  return scope;
}

bool CallScope::AnyOverlap(const std::vector<Segments>& a, const std::vector<Segments>& b) {
  for (const Segments& x : a) {
    for (const Segments& y : b) {
      // Comparing only the shared length makes a path overlap with everything beneath it: a/b
      // meets a/b/c/d over two segments, while a/b and a/c differ at the second. An empty path
      // overlaps with every path.
      const std::size_t common = std::min(x.size(), y.size());
      if (std::equal(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(common), y.begin())) return true;
    }
  }
  return false;
}

bool CallScope::MustFollow(const CallScope& earlier) const {
  if (everything_ || earlier.everything_) return true;
  if (listeners_ && earlier.listeners_) return true;
  // Two calls that only read the same path are left free to overlap.
  return AnyOverlap(changes_, earlier.changes_) || AnyOverlap(changes_, earlier.reads_) || AnyOverlap(reads_, earlier.changes_);
}

}  // namespace backend
