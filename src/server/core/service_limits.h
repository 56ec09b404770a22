#pragma once

#include <cstddef>
#include <cstdint>

namespace wabah::server {

// Bounds on what one connection may send; every one has a server flag.
struct ServiceLimits {
  size_t maxFrameBytes = 64 * 1024;
  size_t maxRoomNameLength = 64;
  size_t maxNicknameLength = 32;
  size_t maxActionNameLength = 64;
  size_t maxTextLength = 1024;  // one text argument of an action, a property value, a path
  size_t maxPropertyKeyLength = 64;
  size_t maxProperties = 32;
  size_t maxActionArgs = 7;
  size_t maxDigestLength = 64;
  size_t maxPlayersPerRoom = 16;  // also the size of a room created with no maximum
  size_t maxRetainedPerRoom = 100000;
  // Bytes of table history one room keeps; a long game of a few thousand table changes takes a
  // few hundred kilobytes.
  size_t maxTableHistoryBytesPerRoom = 8 * 1024 * 1024;
  // Rooms of the whole server, every shard's counted together.
  size_t maxRooms = 100000;
  uint32_t messagesPerSecond = 500;  // sustained rate of one connection
  uint32_t messageBurst = 1000;      // messages a connection may send at once above the rate
  size_t sendQueueBytes = 4 * 1024 * 1024;  // a slower reader is dropped
  int32_t defaultPlayerTtlMs = 0;    // a dropped player is gone at once unless the room says more
  int32_t defaultEmptyTtlMs = 0;     // an empty room is removed at once unless the room says more
};

}  // namespace wabah::server
