#include "server/core/rate_limiter.h"

#include <algorithm>

namespace wabah::server {

RateLimiter::RateLimiter(uint32_t perSecond, uint32_t burst, TimePoint now)
    : perSecond_(perSecond), capacity_(burst), tokens_(burst), last_(now) {}

void RateLimiter::Refill(TimePoint now) {
  // A clock that steps back refills nothing; the bucket never gains from it.
  if (now <= last_) return;
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - last_).count();
  tokens_ = std::min(capacity_, tokens_ + static_cast<double>(elapsed) * perSecond_ / 1e9);
  last_ = now;
}

bool RateLimiter::TryTake(TimePoint now, double cost) {
  Refill(now);
  if (tokens_ < cost) return false;
  tokens_ -= cost;
  return true;
}

void RateLimiter::Refund() { tokens_ = std::min(capacity_, tokens_ + 1.0); }

}  // namespace wabah::server
