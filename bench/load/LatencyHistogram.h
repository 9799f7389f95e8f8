#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Durations of one kind in buckets about 1 % wide (exact below 0.1 ms), so that histograms of
// many processes and of long runs add up to exact counts and percentiles within 1 %.
class LatencyHistogram {
 public:
  void Add(double seconds);
  void Merge(const LatencyHistogram& other);

  std::uint64_t count() const { return count_; }
  // The upper edge of the bucket that holds the sample at fraction `p` (0..1) of the sorted
  // samples, never above the largest sample; 0 without any.
  double Percentile(double p) const;
  double Max() const { return maxSeconds_; }
  double Mean() const { return count_ == 0 ? 0 : sumSeconds_ / static_cast<double>(count_); }

  // One line of text without spaces at its ends ("count max sum index:n index:n ..."), and back.
  std::string ToText() const;
  static std::optional<LatencyHistogram> FromText(const std::string& text);

 private:
  static std::size_t BucketOf(double microseconds);
  static double UpperEdgeMicroseconds(std::size_t bucket);

  std::vector<std::uint64_t> buckets_;
  std::uint64_t count_ = 0;
  double maxSeconds_ = 0;
  double sumSeconds_ = 0;
};
