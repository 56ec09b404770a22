#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace wabah::server {

using ShardIndex = uint32_t;

enum class ReserveResult { Reserved, NameTaken, Full };

// Room names across every shard of a server. Names are unique; a random join asks the
// directory which shard holds a joinable room. Implementations used by several shards at once
// must be safe to call from several threads.
class RoomDirectory {
 public:
  virtual ~RoomDirectory() = default;
  // Claims `name` for a room of `shard`, unless the directory already holds `maxRooms` rooms
  // (the rooms of every shard count together) or a room of that name exists.
  virtual ReserveResult Reserve(const std::string& name, ShardIndex shard, size_t maxRooms) = 0;
  virtual void Release(const std::string& name) = 0;
  virtual std::optional<ShardIndex> Find(const std::string& name) const = 0;
  // Whether a random join may pick the room (open, visible, a free place).
  virtual void SetJoinable(const std::string& name, bool joinable) = 0;
  // A shard holding at least one joinable room, chosen with `randomValue`; none when no room is
  // joinable.
  virtual std::optional<ShardIndex> PickShardWithJoinableRoom(uint64_t randomValue) const = 0;
};

}  // namespace wabah::server
