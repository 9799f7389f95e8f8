/*
 * Counts durations in buckets that grow with the duration, so a long run takes a bounded amount of
 * memory. Adding and merging both raise the bucket counts together with the total, the sum and the
 * maximum, and percentiles are found by walking the buckets up to a rank. The text form carries
 * the same state between processes, and reading it back checks the buckets against the total.
 */
#include "LatencyHistogram.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace {

// Below this many microseconds a bucket is one microsecond wide; above, each is 1 % wider.
constexpr double kLinearMicroseconds = 100;
constexpr double kGrowth = 1.01;
// About 75 seconds: anything longer is counted in the last bucket (the maximum stays exact).
constexpr std::size_t kBuckets = 100 + 1360;

}  // namespace

// For 250 microseconds, log(2.5) / log(1.01) is 92.09, so the bucket is 100 + 92 = 192; its upper
// edge is 100 * 1.01^93, about 252.3.
std::size_t LatencyHistogram::BucketOf(double microseconds) {
  // Written as a negation so that NaN also lands in bucket 0 instead of reaching the cast.
  if (!(microseconds > 0)) return 0;
  if (microseconds < kLinearMicroseconds) return static_cast<std::size_t>(microseconds);
  const double steps = std::floor(std::log(microseconds / kLinearMicroseconds) / std::log(kGrowth));
  return std::min(kBuckets - 1, static_cast<std::size_t>(kLinearMicroseconds) + static_cast<std::size_t>(steps));
}

double LatencyHistogram::UpperEdgeMicroseconds(std::size_t bucket) {
  if (bucket < static_cast<std::size_t>(kLinearMicroseconds)) return static_cast<double>(bucket + 1);
  return kLinearMicroseconds * std::pow(kGrowth, static_cast<double>(bucket) - kLinearMicroseconds + 1);
}

void LatencyHistogram::Add(double seconds) {
  seconds = std::max(0.0, seconds);
  const std::size_t bucket = BucketOf(seconds * 1e6);
  // The vector grows only to the highest bucket used, so histograms differ in length and a merge
  // has to extend the shorter one.
  if (buckets_.size() <= bucket) buckets_.resize(bucket + 1, 0);
  ++buckets_[bucket];
  ++count_;
  maxSeconds_ = std::max(maxSeconds_, seconds);
  sumSeconds_ += seconds;
}

void LatencyHistogram::Merge(const LatencyHistogram& other) {
  if (buckets_.size() < other.buckets_.size()) buckets_.resize(other.buckets_.size(), 0);
  for (std::size_t i = 0; i < other.buckets_.size(); ++i) buckets_[i] += other.buckets_[i];
  count_ += other.count_;
  maxSeconds_ = std::max(maxSeconds_, other.maxSeconds_);
  sumSeconds_ += other.sumSeconds_;
}

double LatencyHistogram::Percentile(double p) const {
  if (count_ == 0) return 0;
  // The rank counts from 1: of 5 samples, p = 0.5 gives ceil(2.5) = 3. A rank of 0 would be met by
  // the first bucket even when it is empty.
  const auto rank = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::ceil(std::clamp(p, 0.0, 1.0) * static_cast<double>(count_))));
  std::uint64_t seen = 0;
  for (std::size_t i = 0; i < buckets_.size(); ++i) {
    seen += buckets_[i];
    // A single sample of 250 microseconds gives 250, not its bucket's edge of 252.3.
    if (seen >= rank) return std::min(maxSeconds_, UpperEdgeMicroseconds(i) / 1e6);
  }
  return maxSeconds_;
}

std::string LatencyHistogram::ToText() const {
  std::ostringstream text;
  text.precision(9);
  text << count_ << ' ' << maxSeconds_ << ' ' << sumSeconds_;
  for (std::size_t i = 0; i < buckets_.size(); ++i) {
    if (buckets_[i] != 0) text << ' ' << i << ':' << buckets_[i];
  }
  return text.str();
}

std::optional<LatencyHistogram> LatencyHistogram::FromText(const std::string& text) {
  std::istringstream in(text);
  LatencyHistogram histogram;
  if (!(in >> histogram.count_ >> histogram.maxSeconds_ >> histogram.sumSeconds_)) return std::nullopt;
  std::uint64_t counted = 0;
  for (std::string pair; in >> pair;) {
    const auto colon = pair.find(':');
    if (colon == std::string::npos) return std::nullopt;
    std::size_t bucket = 0;
    std::uint64_t n = 0;
    try {
      bucket = std::stoul(pair.substr(0, colon));
      n = std::stoull(pair.substr(colon + 1));
    } catch (const std::exception&) {
      return std::nullopt;
    }
    // Checked before the resize, so that a bad index cannot ask for a huge vector.
    if (bucket >= kBuckets) return std::nullopt;
    if (histogram.buckets_.size() <= bucket) histogram.buckets_.resize(bucket + 1, 0);
    histogram.buckets_[bucket] += n;
    counted += n;
  }
  // A line that has lost some of its pairs counts fewer samples than its head says and is refused.
  if (counted != histogram.count_) return std::nullopt;
  return histogram;
}
