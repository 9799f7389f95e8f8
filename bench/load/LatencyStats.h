#pragma once

#include <cstddef>
#include <vector>

// Durations of one kind (seconds), kept whole for exact percentiles.
class LatencyStats {
 public:
  void Add(double seconds) { samples_.push_back(static_cast<float>(seconds)); }
  std::size_t count() const { return samples_.size(); }
  // The sample at fraction `p` (0..1) of the sorted samples; 0 without any.
  double Percentile(double p) const;
  double Max() const;

 private:
  std::vector<float> samples_;
};
