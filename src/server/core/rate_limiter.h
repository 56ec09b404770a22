#pragma once

#include <chrono>
#include <cstdint>

namespace wabah::server {

// Token bucket for one connection's messages: `messagesPerSecond` tokens flow in, at most `burst`
// are kept, every message takes one. It starts full so a connection may open with a burst.
class RateLimiter {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  RateLimiter(uint32_t messagesPerSecond, uint32_t burst, TimePoint now);

  // Takes a token for a message arriving at `now`; false when the bucket is empty.
  bool TryTake(TimePoint now);
  // Gives back the token of a message this shard did not handle after all.
  void Refund();

 private:
  void Refill(TimePoint now);

  double perSecond_;
  double capacity_;
  double tokens_;
  TimePoint last_;
};

}  // namespace wabah::server
