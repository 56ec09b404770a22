#pragma once

#include <cstdint>

namespace wabah::platform {

// The App's source of uniform random numbers. The generator and the mapping to ranges are our own
// (xoshiro256** seeded through splitmix64), so a seed gives the same numbers in the native and the
// web build.
class Random {
 public:
  explicit Random(uint64_t seed);
  void Seed(uint64_t seed);

  // Uniform in [0, n); 0 when n <= 0.
  int Below(int n);
  // Uniform in [minInclusive, maxExclusive); minInclusive when the range is empty.
  int Range(int minInclusive, int maxExclusive);
  // Uniform in [0, 1).
  float Value();

 private:
  uint64_t Next();
  // Uniform in [0, bound), bound > 0.
  uint64_t Uniform(uint64_t bound);
  uint64_t state_[4];
};

}  // namespace wabah::platform
