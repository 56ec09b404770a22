/*
 * Checks a token bucket of 100 tokens a second and a burst of 50, with every time passed in.
 */
#include "server/core/rate_limiter.h"

#include <gtest/gtest.h>

namespace wabah::server {
namespace {

using namespace std::chrono_literals;

int Takes(RateLimiter& limiter, RateLimiter::TimePoint now, int attempts) {
  int taken = 0;
  for (int i = 0; i < attempts; ++i) taken += limiter.TryTake(now) ? 1 : 0;
  return taken;
}

TEST(RateLimiter, ABurstIsTakenAtOnceThenTokensComeBackAtTheRate) {
  const RateLimiter::TimePoint start{};
  RateLimiter limiter(100, 50, start);
  EXPECT_EQ(Takes(limiter, start, 80), 50);
  EXPECT_EQ(Takes(limiter, start + 100ms, 80), 10);
  EXPECT_EQ(Takes(limiter, start + 105ms, 80), 0) << "half a token is not a message";
  // The failed tries at 105 ms must not lose the half token gathered by then.
  EXPECT_EQ(Takes(limiter, start + 110ms, 80), 1);
}

TEST(RateLimiter, ALongPauseRefillsOnlyUpToTheBurstAndAClockStepBackGivesNothing) {
  const RateLimiter::TimePoint start = RateLimiter::TimePoint{} + 1h;
  RateLimiter limiter(100, 50, start);
  EXPECT_EQ(Takes(limiter, start, 50), 50);
  EXPECT_EQ(Takes(limiter, start + 1h, 80), 50);
  EXPECT_EQ(Takes(limiter, start, 80), 0);
  limiter.Refund();
  // Only the refunded token is there. Had the step back rewound the limiter's own time, this hour
  // would refill the whole burst.
  EXPECT_EQ(Takes(limiter, start + 1h, 80), 1);
}

}  // namespace
}  // namespace wabah::server
