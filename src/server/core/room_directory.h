#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace wabah::server {

using ShardIndex = uint32_t;

enum class ReserveResult { Reserved, NameTaken, Full, OwnerFull };

// A room that lives on another server of the same directory: the address of that server's room
// service and the room's name.
struct RoomElsewhere {
  std::string serviceUrl;
  std::string name;
};

// One owner's share of the rooms (a connection, an address): it may hold at most `max` rooms at once.
struct OwnerQuota {
  std::string owner;
  size_t max = 0;
};

// Room names across every shard of a server. Names are unique; a random join asks the
// directory which shard holds a joinable room. Implementations used by several shards at once
// must be safe to call from several threads.
class RoomDirectory {
 public:
  virtual ~RoomDirectory() = default;
  // Claims `name` for a room of `shard`, unless the directory already holds `maxRooms` rooms
  // (the rooms of every shard count together), a room of that name exists, or one of `owners`
  // already holds its share. The room counts for each of its owners until it is released.
  virtual ReserveResult Reserve(const std::string& name, ShardIndex shard, size_t maxRooms,
                                std::span<const OwnerQuota> owners = {}) = 0;
  virtual void Release(const std::string& name) = 0;
  virtual std::optional<ShardIndex> Find(const std::string& name) const = 0;
  // Whether a random join may pick the room (open, visible, a free place).
  virtual void SetJoinable(const std::string& name, bool joinable) = 0;
  // A shard holding at least one joinable room, chosen with `randomValue`; none when no room is
  // joinable.
  virtual std::optional<ShardIndex> PickShardWithJoinableRoom(uint64_t randomValue) const = 0;

  // A directory shared by several servers also knows their rooms. Where a room of `name` lives
  // when no shard of this server has it; none when no server has it.
  virtual std::optional<RoomElsewhere> FindElsewhere(const std::string&) const { return std::nullopt; }
  // A joinable room of another server, chosen with `randomValue`; none when there is none.
  virtual std::optional<RoomElsewhere> PickElsewhere(uint64_t) const { return std::nullopt; }
};

}  // namespace wabah::server
