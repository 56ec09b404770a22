/*
 * Keeps counts in logarithmic buckets instead of storing samples: recording maps a value to a
 * bucket index, and a percentile walks the counts and maps the index back to the bucket's lowest
 * value. BucketOf and LowestOf must therefore change together.
 */
#include "load/latency_histogram.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace wabah::load {

// UINT64_MAX falls in bucket 7423, so 7424 counters cover the full range and Record needs no
// bounds check.
LatencyHistogram::LatencyHistogram() : buckets_(BucketOf(UINT64_MAX) + 1, 0) {}

// Below 2^kSubBits each value has its own bucket; each later power of two is split into
// kSubBuckets equal parts.
size_t LatencyHistogram::BucketOf(uint64_t micros) {
  if (micros < kSubBuckets) return static_cast<size_t>(micros);
  const int power = std::bit_width(micros) - 1;  // >= kSubBits
  const int shift = power - kSubBits;
  // For 1000, power is 9 and shift 2: 128 + 2 * 128 + (250 - 128) = 506, and LowestOf(506) gives
  // 250 << 2 = 1000 again.
  return static_cast<size_t>(kSubBuckets + static_cast<uint64_t>(shift) * kSubBuckets +
                             ((micros >> shift) - kSubBuckets));
}

uint64_t LatencyHistogram::LowestOf(size_t bucket) {
  if (bucket < kSubBuckets) return bucket;
  const uint64_t shift = (bucket - kSubBuckets) / kSubBuckets;
  const uint64_t part = (bucket - kSubBuckets) % kSubBuckets;
  return (kSubBuckets + part) << shift;
}

void LatencyHistogram::Record(uint64_t micros) {
  ++buckets_[BucketOf(micros)];
  ++count_;
  max_ = std::max(max_, micros);
}

void LatencyHistogram::Merge(const LatencyHistogram& other) {
  for (size_t i = 0; i < buckets_.size(); ++i) buckets_[i] += other.buckets_[i];
  count_ += other.count_;
  max_ = std::max(max_, other.max_);
}

uint64_t LatencyHistogram::Percentile(double fraction) const {
  if (count_ == 0) return 0;
  // Rounded up, half of 5 samples asks for the third smallest; the floor of 1 makes fraction 0
  // stop at the first filled bucket.
  const auto rank =
      std::max<uint64_t>(1, static_cast<uint64_t>(std::ceil(fraction * static_cast<double>(count_))));
  uint64_t seen = 0;
  for (size_t i = 0; i < buckets_.size(); ++i) {
    seen += buckets_[i];
    if (seen >= rank) return std::min(LowestOf(i), max_);
  }
  return max_;
}

}  // namespace wabah::load
