/*
 * Finds percentiles by nearest rank, and the maximum, straight from the stored samples.
 */
#include "LatencyStats.h"

#include <algorithm>
#include <cmath>

// Of 4 samples, p = 0.5 gives rank 2, index 1. The selection reorders its range, so it works on a
// copy.
double LatencyStats::Percentile(double p) const {
  if (samples_.empty()) return 0;
  std::vector<float> sorted = samples_;
  const auto rank = static_cast<std::size_t>(std::ceil(std::clamp(p, 0.0, 1.0) * static_cast<double>(sorted.size())));
  const std::size_t index = std::min(sorted.size() - 1, rank == 0 ? 0 : rank - 1);
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(index), sorted.end());
  return sorted[index];
}

double LatencyStats::Max() const { return samples_.empty() ? 0 : *std::max_element(samples_.begin(), samples_.end()); }
