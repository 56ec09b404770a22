#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/core/room_directory.h"

namespace wabah::server {

// The room directory of one server process, shared by its shards behind one lock.
class LocalRoomDirectory final : public RoomDirectory {
 public:
  ReserveResult Reserve(const std::string& name, ShardIndex shard, size_t maxRooms,
                        std::span<const OwnerQuota> owners = {}) override;
  void Release(const std::string& name) override;
  std::optional<ShardIndex> Find(const std::string& name) const override;
  void SetJoinable(const std::string& name, bool joinable) override;
  // Weighted by each shard's number of joinable rooms, so every joinable room is equally likely.
  std::optional<ShardIndex> PickShardWithJoinableRoom(uint64_t randomValue) const override;

 private:
  struct Entry {
    ShardIndex shard = 0;
    bool joinable = false;
    std::vector<std::string> owners;
  };

  mutable std::mutex mutex_;
  std::unordered_map<std::string, Entry> rooms_;
  std::unordered_map<std::string, size_t> roomsByOwner_;  // only owners with at least one
  std::map<ShardIndex, size_t> joinableByShard_;  // only shards with at least one
  size_t joinableTotal_ = 0;
};

}  // namespace wabah::server
