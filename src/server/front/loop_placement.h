#pragma once

#include <cstdint>
#include <span>

#include "server/core/room_directory.h"

namespace wabah::server {

// What a new connection's placement looks at for one event loop.
struct LoopLoad {
  uint32_t connections = 0;  // connections living on the loop or accepted onto it
  double busy = 0;           // share of the last moments its thread spent working, 0…1
};

struct PlacementPolicy {
  // Connections a loop takes before the next loop is opened up.
  uint32_t connectionsPerLoop = 1500;
  // A loop this busy takes no more connections while another has room.
  double busyToSpill = 0.5;
};

// The loop a new connection is accepted onto, and so where a room it creates lives. Connections
// fill the loops in order: a room's traffic then shares its thread's polls and writes with many
// other rooms' (a few system calls for many messages) instead of waking a thread of its own for
// each message, and threads past the ones the load needs stay asleep. The next loop opens up when
// the earlier ones hold their share of connections or are busy. When every loop is full, the
// least busy one takes the connection.
ShardIndex ChooseLoop(std::span<const LoopLoad> loops, const PlacementPolicy& policy);

}  // namespace wabah::server
