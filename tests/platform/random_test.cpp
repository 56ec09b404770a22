/*
 * Checks the random source for repeatable sequences, half-open ranges and defined results on empty
 * ranges. Fixed seeds make each run draw the same numbers, so the statistical check cannot fail by
 * chance.
 */
#include "platform/random.h"

#include <gtest/gtest.h>

#include <vector>

namespace wabah::platform {
namespace {

std::vector<int> Draws(Random& random, int n, int count) {
  std::vector<int> draws;
  for (int i = 0; i < count; ++i) draws.push_back(random.Below(n));
  return draws;
}

TEST(RandomTest, SameSeedGivesTheSameSequence) {
  Random a(42);
  Random b(42);
  Random c(43);
  auto first = Draws(a, 48, 100);
  EXPECT_EQ(first, Draws(b, 48, 100));
  EXPECT_NE(first, Draws(c, 48, 100));
  a.Seed(42);
  // Seeding again restarts the sequence, although the generator has already been used.
  EXPECT_EQ(Draws(a, 48, 100), first);
}

TEST(RandomTest, ValuesStayInRangeAndCoverIt) {
  Random random(7);
  std::vector<int> counts(7);
  for (int i = 0; i < 7000; ++i) {
    int v = random.Below(7);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 7);
    ++counts[v];
  }
  // An even spread gives about 1000 per value; 800 leaves room for ordinary variation.
  for (int count : counts) EXPECT_GT(count, 800);
  for (int i = 0; i < 1000; ++i) {
    float f = random.Value();
    ASSERT_GE(f, 0.0f);
    ASSERT_LT(f, 1.0f);
    int r = random.Range(-3, 2);
    // The upper bound is excluded, so results run from -3 to 1.
    ASSERT_GE(r, -3);
    ASSERT_LT(r, 2);
  }
}

TEST(RandomTest, EmptyRangesGiveTheirLowerBound) {
  Random random(1);
  EXPECT_EQ(random.Below(0), 0);
  EXPECT_EQ(random.Below(-4), 0);
  EXPECT_EQ(random.Range(5, 5), 5);
  EXPECT_EQ(random.Range(5, 1), 5);
  EXPECT_EQ(random.Below(1), 0);
}

}  // namespace
}  // namespace wabah::platform
