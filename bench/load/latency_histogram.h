#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace wabah::load {

// Round-trip times in microseconds, kept in buckets that are exact below 128 µs and within
// 1% above, so millions of samples cost a few kilobytes and merge by adding counts.
class LatencyHistogram {
 public:
  LatencyHistogram();

  void Record(uint64_t micros);
  void Merge(const LatencyHistogram& other);

  uint64_t Count() const { return count_; }
  uint64_t Max() const { return max_; }
  // The smallest recorded value that at least `fraction` of the samples do not exceed, to the
  // bucket's precision; 0 when nothing was recorded.
  uint64_t Percentile(double fraction) const;

 private:
  static constexpr int kSubBits = 7;
  static constexpr uint64_t kSubBuckets = uint64_t{1} << kSubBits;

  static size_t BucketOf(uint64_t micros);
  static uint64_t LowestOf(size_t bucket);

  std::vector<uint64_t> buckets_;
  uint64_t count_ = 0;
  uint64_t max_ = 0;
};

}  // namespace wabah::load
