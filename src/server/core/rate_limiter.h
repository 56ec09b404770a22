#pragma once

#include <chrono>
#include <cstdint>

namespace wabah::server {

// Token bucket for one connection's messages (or bytes): `perSecond` tokens flow in, at most
// `burst` are kept, every message takes one (every frame its size). It starts full so a
// connection may open with a burst.
class RateLimiter {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  RateLimiter(uint32_t perSecond, uint32_t burst, TimePoint now);

  // Takes `cost` tokens for what arrives at `now`; false, taking nothing, when fewer are left.
  bool TryTake(TimePoint now, double cost = 1.0);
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
