#pragma once

#include <cstddef>
#include <cstdint>

namespace wabah::server {

// Bounds on what one connection, one address, one room and the whole server may hold or send;
// every one has a server flag.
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
  // Bytes of retained log one room keeps; an action that would pass it is refused.
  size_t maxRetainedBytesPerRoom = 8 * 1024 * 1024;
  // Bytes of table history one room keeps; a long game of a few thousand table changes takes a
  // few hundred kilobytes.
  size_t maxTableHistoryBytesPerRoom = 8 * 1024 * 1024;
  // Bytes of retained logs and table histories of every room together; an item that would pass
  // it is refused.
  size_t maxKeptBytes = 512 * 1024 * 1024;
  // Rooms of the whole server, every shard's counted together.
  size_t maxRooms = 100000;
  // Rooms alive at once that were created by one connection, or from one address.
  size_t maxRoomsPerConnection = 8;
  size_t maxRoomsPerAddress = 100;
  uint32_t messagesPerSecond = 500;  // sustained rate of one connection
  uint32_t messageBurst = 1000;      // messages a connection may send at once above the rate
  uint32_t bytesPerSecond = 64 * 1024;  // sustained bytes of one connection's frames
  uint32_t byteBurst = 1024 * 1024;     // bytes a connection may send at once above that rate
  size_t sendQueueBytes = 4 * 1024 * 1024;  // a slower reader is dropped
  int32_t defaultPlayerTtlMs = 0;    // a dropped player is gone at once unless the room says more
  int32_t defaultEmptyTtlMs = 0;     // an empty room is removed at once unless the room says more
  // Longest time-to-live a room may ask for; the game asks for a few minutes at most.
  int32_t maxPlayerTtlMs = 600000;
  int32_t maxEmptyTtlMs = 600000;
  // A connection that has not said hello this long after it opened is closed.
  int32_t helloTimeoutMs = 10000;
};

}  // namespace wabah::server
