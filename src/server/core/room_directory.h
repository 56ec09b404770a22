#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace wabah::server {

using ShardIndex = uint32_t;

// Room names across every shard of a server. Names are unique; a random join asks the
// directory which shard holds a joinable room. Implementations used by several shards at once
// must be safe to call from several threads.
class RoomDirectory {
 public:
  virtual ~RoomDirectory() = default;
  // Claims `name` for a room of `shard`; false when a room of that name exists.
  virtual bool Reserve(const std::string& name, ShardIndex shard) = 0;
  virtual void Release(const std::string& name) = 0;
  virtual std::optional<ShardIndex> Find(const std::string& name) const = 0;
  // Whether a random join may pick the room (open, visible, a free place).
  virtual void SetJoinable(const std::string& name, bool joinable) = 0;
  // A shard holding at least one joinable room, chosen with `randomValue`; none when no room is
  // joinable.
  virtual std::optional<ShardIndex> PickShardWithJoinableRoom(uint64_t randomValue) const = 0;
};

}  // namespace wabah::server
