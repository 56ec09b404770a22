/*
 * Runs ChooseLoop over a table of made-up loads, each a connection count and a busy ratio, under
 * one fixed policy, and compares the returned index. No server or socket takes part.
 */
#include "server/front/loop_placement.h"

#include <gtest/gtest.h>

#include <vector>

namespace wabah::server {
namespace {

TEST(LoopPlacement, FillsTheLoopsInOrderAndSpillsToTheLeastBusyWhenAllAreFull) {
  const PlacementPolicy policy{.connectionsPerLoop = 100, .busyToSpill = 0.5};
  struct Case {
    const char* what;
    std::vector<LoopLoad> loops;
    ShardIndex expected;
  };
  // Both limits count as reached when equalled: 99 connections at 0.2 still take more, while 100
  // connections, or 10 at a ratio of 0.5, pass the newcomer on.
  const std::vector<Case> cases = {
      {"an idle server packs onto the first loop", {{0, 0}, {0, 0}, {0, 0}}, 0},
      {"the first loop below its share keeps taking", {{99, 0.2}, {0, 0}}, 0},
      {"a full first loop opens the second", {{100, 0.2}, {0, 0}}, 1},
      {"a busy first loop opens the second before its share", {{10, 0.5}, {0, 0}}, 1},
      {"a loop emptied again takes connections before later ones", {{100, 0.1}, {3, 0.6}, {5, 0.1}}, 2},
      {"every loop full: the least busy", {{100, 0.9}, {120, 0.3}, {150, 0.6}}, 1},
      {"equally busy: the fewest connections", {{130, 0.7}, {110, 0.7}, {120, 0.7}}, 1},
      {"a single loop takes everything", {{5000, 1.0}}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseLoop(c.loops, policy), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace wabah::server
