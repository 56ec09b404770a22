/*
 * Places a new connection by a first-fit scan and, when that finds nothing, a least-loaded scan.
 */
#include "server/front/loop_placement.h"

#include <tuple>

namespace wabah::server {

ShardIndex ChooseLoop(std::span<const LoopLoad> loops, const PlacementPolicy& policy) {
  for (size_t i = 0; i < loops.size(); ++i) {
    if (loops[i].connections < policy.connectionsPerLoop && loops[i].busy < policy.busyToSpill) {
      return static_cast<ShardIndex>(i);
    }
  }
  size_t best = 0;
  for (size_t i = 1; i < loops.size(); ++i) {
    // Busy share decides; equal shares fall to fewer connections, and a full tie keeps the lower
    // index.
    if (std::tie(loops[i].busy, loops[i].connections) < std::tie(loops[best].busy, loops[best].connections)) {
      best = i;
    }
  }
  return static_cast<ShardIndex>(best);
}

}  // namespace wabah::server
